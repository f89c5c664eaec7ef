create table reestr_ignore_mg_rouming (
    ignore_type text(1) not null collate nocase,
    ignore_value text(150) not null collate nocase,
    constraint PK_reestr_ignore_mg_rouming primary key (ignore_type, ignore_value)
);
