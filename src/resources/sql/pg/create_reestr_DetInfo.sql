-- The detail catalogue.
create table reestr_DetInfo (
    DetName citext_150 not null,
    PeriodBegin citext_8,
    PeriodEnd citext_8,
    PhonesCount integer,
    CallsCount integer,
    Comments citext_255,
    constraint PK_reestr_DetInfo primary key (DetName)
);
