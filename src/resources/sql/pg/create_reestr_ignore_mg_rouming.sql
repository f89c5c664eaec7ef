create table reestr_ignore_mg_rouming (
    ignore_type citext_1 not null,
    ignore_value citext_150 not null,
    constraint PK_reestr_ignore_mg_rouming primary key (ignore_type, ignore_value)
);
