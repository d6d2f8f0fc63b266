-- The program catalogue, the subsystem tree and the programs of each subsystem.

create table sm_pgm (
    rid @IDENTITY@,
    orderno integer not null default 0,
    gbname varchar(40) not null default '',
    jobname varchar(40) not null default '',
    code varchar(20) not null default '',
    dllname varchar(60) not null default '',
    relpath varchar(120) not null default '',
    version varchar(20) not null default '',
    descr varchar(255) not null default ''
);
create unique index sm_pgm_ak on sm_pgm (jobname);

-- pid names the parent subsystem (0 at the top); the tree itself is not enforced.
create table sm_subsystem (
    rid @IDENTITY@,
    orderno integer not null default 0,
    pid integer not null default 0,
    name varchar(40) not null default '',
    code varchar(20) not null default '',
    helpfile varchar(120) not null default '',
    descr varchar(255) not null default ''
);
create unique index sm_subsystem_ak on sm_subsystem (pid, name);

create table sm_subsystem_pgm (
    rid @IDENTITY@,
    orderno integer not null default 0,
    subsystemid integer not null default 0,
    pgmid integer not null default 0
);
create unique index sm_subsystem_pgm_ak on sm_subsystem_pgm (subsystemid, pgmid);
create index sm_subsystem_pgm_pgmid on sm_subsystem_pgm (pgmid);
