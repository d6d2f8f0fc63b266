-- The test table with a money column and a reference to an operator, written as a table of the product is: one script for both
-- databases; the identity column is written for each.
create table tst_price (
    rid @IDENTITY@,
    orderno integer not null default 0,
    code varchar(12) not null default '',
    name varchar(40) not null default '',
    price numeric(19,4) not null default 0,
    unit varchar(10) not null default '',
    manager integer not null default 0
);
create unique index tst_price_ak on tst_price(code);
