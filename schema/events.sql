-- Events, notices between operators, numbering of voucher types, the register of confirmed
-- vouchers and the code segments. Operators are named by their sm_opr rid; the operator delete
-- checks those columns itself.

create table sm_events_publish (
    rid @IDENTITY@,
    orderno integer not null default 0,
    name varchar(60) not null default '',
    opr integer not null default 0,
    auto varchar(20) not null default ''
);
create unique index sm_events_publish_ak on sm_events_publish (name, opr);
create index sm_events_publish_opr on sm_events_publish (opr);

create table sm_events_notify (
    rid @IDENTITY@,
    orderno integer not null default 0,
    seqno varchar(40) not null default '',
    opr integer not null default 0,
    sorttype varchar(40) not null default '',
    sendoprname varchar(40) not null default '',
    sendoprid integer not null default 0,
    hdate varchar(10) not null default '',
    htime varchar(8) not null default '',
    subject varchar(100) not null default '',
    content varchar(2000) not null default '',
    execpro varchar(255) not null default '',
    parameter varchar(255) not null default '',
    excutetype varchar(20) not null default '',
    status varchar(20) not null default ''
);
create unique index sm_events_notify_ak on sm_events_notify (seqno);
create index sm_events_notify_opr on sm_events_notify (opr);
create index sm_events_notify_sendoprid on sm_events_notify (sendoprid);

-- Dates and times are kept as the caller sends them, so they get room beyond "YYYY-MM-DD".
create table sm_vpd_list (
    rid @IDENTITY@,
    orderno integer not null default 0,
    vocno varchar(40) not null default '',
    code varchar(20) not null default '',
    vocname varchar(40) not null default '',
    trxdate varchar(20) not null default '',
    brief varchar(200) not null default '',
    org varchar(100) not null default '',
    dept varchar(40) not null default '',
    person varchar(20) not null default '',
    vocflag varchar(10) not null default '',
    makdate varchar(20) not null default '',
    maktime varchar(20) not null default '',
    makopr integer not null default 0,
    status varchar(20) not null default '',
    tfrflag varchar(10) not null default ''
);
create unique index sm_vpd_list_ak on sm_vpd_list (vocno);
create index sm_vpd_list_makopr on sm_vpd_list (makopr);

-- The event catalogue; subscriptions name an event by this name, unchecked.
create table sm_events (
    rid @IDENTITY@,
    orderno integer not null default 0,
    name varchar(60) not null default '',
    types varchar(40) not null default '',
    subject varchar(100) not null default '',
    execpro varchar(255) not null default '',
    parameter varchar(255) not null default ''
);
create unique index sm_events_ak on sm_events (name);

-- Voucher types, named and coded by a number of the rule "S".
create table sm_voucher_def (
    rid @IDENTITY@,
    orderno integer not null default 0,
    name varchar(40) not null default '',
    code varchar(40) not null default '',
    trxtype varchar(40) not null default '',
    hlpdll varchar(255) not null default '',
    seqname varchar(40) not null default '',
    cancreate varchar(10) not null default '',
    canimport varchar(10) not null default '',
    canref varchar(10) not null default '',
    canreverse varchar(10) not null default '',
    remark varchar(200) not null default ''
);
create unique index sm_voucher_def_ak on sm_voucher_def (name);

-- Which voucher type may refer to which, by name; the voucher number queries join refname
-- with the register's vocname.
create table sm_voucher_ref (
    rid @IDENTITY@,
    orderno integer not null default 0,
    name varchar(40) not null default '',
    refname varchar(40) not null default '',
    loadmode varchar(20) not null default '',
    refmode varchar(20) not null default ''
);
create unique index sm_voucher_ref_ak on sm_voucher_ref (name, refname);
create index sm_voucher_ref_refname on sm_voucher_ref (refname);
create index sm_vpd_list_vocname on sm_vpd_list (vocname);

create table sm_segment (
    rid @IDENTITY@,
    orderno integer not null default 0,
    name varchar(40) not null default ''
);
create unique index sm_segment_ak on sm_segment (name);

-- A segment's ranges name it by text; bounds and radix are kept as text.
create table sm_segment_desc (
    rid @IDENTITY@,
    orderno integer not null default 0,
    name varchar(40) not null default '',
    lab varchar(40) not null default '',
    hlow varchar(40) not null default '',
    hhigh varchar(40) not null default '',
    radix varchar(20) not null default ''
);
create unique index sm_segment_desc_ak on sm_segment_desc (name, lab);
