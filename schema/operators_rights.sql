-- Each operator's desktop icons and tools, and the subsystems each operator may use.

create table sm_opr_desktop (
    rid @IDENTITY@,
    orderno integer not null default 0,
    opr integer not null default 0,
    caption varchar(40) not null default '',
    pgmid integer not null default 0,
    coordx integer not null default 0,
    coordy integer not null default 0,
    remark varchar(60) not null default ''
);
create unique index sm_opr_desktop_ak on sm_opr_desktop (opr, caption);
-- A program's delete takes its icons with it.
create index sm_opr_desktop_pgmid on sm_opr_desktop (pgmid);

create table sm_opr_tools (
    rid @IDENTITY@,
    orderno integer not null default 0,
    opr integer not null default 0,
    caption varchar(40) not null default '',
    cmdline varchar(255) not null default '',
    coordx integer not null default 0,
    coordy integer not null default 0,
    remark varchar(60) not null default ''
);
create unique index sm_opr_tools_ak on sm_opr_tools (opr, caption);

create table sm_opr_subsystem (
    rid @IDENTITY@,
    orderno integer not null default 0,
    opr integer not null default 0,
    subsystemid integer not null default 0
);
create unique index sm_opr_subsystem_ak on sm_opr_subsystem (opr, subsystemid);
-- A subsystem's delete takes its rights with it.
create index sm_opr_subsystem_subsystemid on sm_opr_subsystem (subsystemid);
