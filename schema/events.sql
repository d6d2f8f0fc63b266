-- Event subscriptions, notices between operators and the register of confirmed vouchers. Each
-- names operators by their sm_opr rid; the operator delete checks these columns itself.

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
