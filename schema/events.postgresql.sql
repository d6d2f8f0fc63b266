-- The notices' queries match operator rids against text patterns ("opr like", "sendoprid like"),
-- as SQLite does by comparing the number's decimal text; PostgreSQL gets that operator here.
create function orvex_integer_like(integer, text) returns boolean
    language sql immutable as 'select $1::text like $2';
create operator ~~ (leftarg = integer, rightarg = text, function = orvex_integer_like);
