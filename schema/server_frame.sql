-- Numbering rules and the dictionary values in use.

create table sm_seqno (
    rid @IDENTITY@,
    orderno integer not null default 0,
    name varchar(40) not null default '',
    codetype varchar(20) not null default '',
    prefixlen integer not null default 0,
    prefixstr varchar(20) not null default '',
    seqnolen integer not null default 0,
    seqno integer not null default 0,
    seqtype varchar(20) not null default '',
    subsystem varchar(40) not null default '',
    remark varchar(200) not null default ''
);
create unique index sm_seqno_ak on sm_seqno (name);

create table sm_datadic_desc (
    rid @IDENTITY@,
    orderno integer not null default 0,
    datadictype varchar(40) not null default '',
    name varchar(100) not null default ''
);
create unique index sm_datadic_desc_ak on sm_datadic_desc (datadictype, name);
-- A dossier type is one type whatever the letter case of A to Z in its name ("E" and "e"): its
-- key folds those letters only, on both databases (the servers' recorder and the dossier window
-- judge names by the same rule).
create unique index sm_datadic_desc_type_ak on sm_datadic_desc (datadictype, lower(name@ASCII_ONLY@))
    where datadictype = '案卷分类';
