-- Reference data of the installation: named system parameters.

create table sm_parameter (
    rid integer primary key autoincrement,
    orderno integer not null default 0,
    name varchar(60) not null default '',
    hvalue varchar(255) not null default ''
);
create unique index sm_parameter_ak on sm_parameter (name);
