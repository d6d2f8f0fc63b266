-- The dossier archive: dossiers, the files they hold and every lending of a file. Dates are
-- texts "YYYY-MM-DD"; a file names its dossier and its open lending by rid (0: not lent out),
-- and a lending names its file by the file number, so the lendings of a deleted file stay.

create table do_dossier_catalog (
    rid @IDENTITY@,
    orderno integer not null default 0,
    name varchar(60) not null default '',
    fnumber varchar(12) not null default '',
    dotype varchar(100) not null default '',
    hfyear varchar(12) not null default '',
    htyear varchar(12) not null default '',
    limter varchar(100) not null default '',
    hposition varchar(24) not null default '',
    descr varchar(60) not null default ''
);
create unique index do_dossier_catalog_ak on do_dossier_catalog (fnumber);
create index do_dossier_catalog_dotype on do_dossier_catalog (dotype);

create table do_interior_catalog (
    rid @IDENTITY@,
    orderno integer not null default 0,
    name varchar(60) not null default '',
    fnumber varchar(12) not null default '',
    dossier integer not null default 0,
    duty varchar(36) not null default '',
    fsource varchar(36) not null default '',
    fdate varchar(20) not null default '',
    limter varchar(100) not null default '',
    secretlvl varchar(100) not null default '',
    pages varchar(8) not null default '',
    pagecount integer not null default 0,
    descr varchar(60) not null default '',
    finter integer not null default 0,
    fstate varchar(10) not null default '',
    ftimes integer not null default 0
);
create unique index do_interior_catalog_ak on do_interior_catalog (fnumber);
create index do_interior_catalog_dossier on do_interior_catalog (dossier);
create index do_interior_catalog_finter on do_interior_catalog (finter);

create table do_interior_his (
    rid @IDENTITY@,
    orderno integer not null default 0,
    fntimes integer not null default 0,
    fnumber varchar(12) not null default '',
    fjdate varchar(20) not null default '',
    fjperson varchar(100) not null default '',
    fjdescr varchar(200) not null default '',
    fjends integer not null default 0,
    fjbdate varchar(20) not null default '',
    bkstatus varchar(10) not null default '',
    fdate varchar(20) not null default '',
    fbperson varchar(100) not null default '',
    ovstatus varchar(10) not null default '',
    ovdates integer not null default 0
);
create unique index do_interior_his_ak on do_interior_his (fntimes, fnumber);
-- By file number and then lending number, so that the last lending number of a file is found
-- at once however many lendings the file has had.
create index do_interior_his_fnumber on do_interior_his (fnumber, fntimes);
