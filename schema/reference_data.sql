-- Reference data of the installation: named system parameters.

create table sm_parameter (
    rid @IDENTITY@,
    orderno integer not null default 0,
    name varchar(60) not null default '',
    hvalue varchar(255) not null default ''
);
create unique index sm_parameter_ak on sm_parameter (name);

-- The address book: each entry is kept by the operator who entered it (creator, an sm_opr rid).
create table sm_partaker (
    rid @IDENTITY@,
    orderno integer not null default 0,
    name varchar(12) not null default '',
    code varchar(6) not null default '',
    symbol varchar(10) not null default '',
    relatype varchar(10) not null default '',
    relagrade varchar(10) not null default '',
    tel varchar(24) not null default '',
    mobile varchar(24) not null default '',
    email varchar(20) not null default '',
    company varchar(48) not null default '',
    duty varchar(30) not null default '',
    precinct varchar(255) not null default '',
    kidney varchar(255) not null default '',
    fancy varchar(255) not null default '',
    birthday varchar(20) not null default '',
    homeaddr varchar(60) not null default '',
    business varchar(255) not null default '',
    creator integer not null default 0
);
create unique index sm_partaker_ak on sm_partaker (name, birthday, creator);
create index sm_partaker_creator on sm_partaker (creator);
