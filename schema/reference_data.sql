-- Reference data of the installation: named system parameters, the address book, the data
-- dictionary, the glossary, the system options and the stored documents.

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

-- The data dictionary's lists; their values are rows of sm_datadic_desc (datadictype = name).
create table sm_datadic (
    rid @IDENTITY@,
    orderno integer not null default 0,
    name varchar(40) not null default '',
    canNew varchar(10) not null default '',
    descr varchar(100) not null default ''
);
create unique index sm_datadic_ak on sm_datadic (name);

-- The glossary: categories, and their entries tied by the category's name.
create table sm_glossary (
    rid @IDENTITY@,
    orderno integer not null default 0,
    name varchar(40) not null default '',
    descr varchar(100) not null default ''
);
create unique index sm_glossary_ak on sm_glossary (name);

create table sm_glossary_desc (
    rid @IDENTITY@,
    orderno integer not null default 0,
    glossarytype varchar(40) not null default '',
    name varchar(100) not null default '',
    selected varchar(10) not null default ''
);
create unique index sm_glossary_desc_ak on sm_glossary_desc (glossarytype, name);

-- System options and their choices, tied by the option's name; deftag "缺省" marks the default.
create table sm_sysctrl (
    rid @IDENTITY@,
    orderno integer not null default 0,
    name varchar(40) not null default '',
    ctype varchar(20) not null default '',
    descr varchar(200) not null default ''
);
create unique index sm_sysctrl_ak on sm_sysctrl (name);

create table sm_sysctrl_desc (
    rid @IDENTITY@,
    orderno integer not null default 0,
    sysctrltype varchar(40) not null default '',
    deftag varchar(10) not null default '',
    name varchar(60) not null default '',
    descr varchar(200) not null default ''
);
create unique index sm_sysctrl_desc_ak on sm_sysctrl_desc (sysctrltype, name);

-- Stored documents, numbered from the rule "文档编号".
create table sm_document (
    rid @IDENTITY@,
    orderno integer not null default 0,
    fno varchar(40) not null default '',
    name varchar(255) not null default '',
    content text not null default '',
    flag varchar(20) not null default '',
    usedcnt integer not null default 0
);
create unique index sm_document_ak on sm_document (fno);
