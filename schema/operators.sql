-- Operators and their sessions.

create table sm_opr (
    rid @IDENTITY@,
    orderno integer not null default 0,
    code varchar(12) not null default '',
    name varchar(16) not null default '',
    passwd varchar(255) not null default '',
    oprtype varchar(20) not null default '',
    sex varchar(2) not null default '',
    duty varchar(16) not null default '',
    dept varchar(18) not null default '',
    tel varchar(20) not null default '',
    mobile varchar(20) not null default '',
    email varchar(30) not null default '',
    addr varchar(30) not null default '',
    birthday varchar(20) not null default '',
    remark varchar(60) not null default ''
);
create unique index sm_opr_ak on sm_opr (code);

-- A signed-in operator's session: only the hash of its token is kept; times in seconds since 1970.
create table sm_session (
    rid @IDENTITY@,
    token_hash char(64) not null,
    opr integer not null,
    created bigint not null,
    last_used bigint not null
);
create unique index sm_session_ak on sm_session (token_hash);
-- By operator and then last use, so that a login removes the operator's sessions that are over
-- without reading every session the operator has.
create index sm_session_opr on sm_session (opr, last_used);
