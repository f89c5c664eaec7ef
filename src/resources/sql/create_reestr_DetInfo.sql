-- The detail catalogue.
create table reestr_DetInfo (
    DetName text(150) not null collate nocase,
    PeriodBegin text(8) collate nocase,
    PeriodEnd text(8) collate nocase,
    PhonesCount integer,
    CallsCount integer,
    Comments text(255) collate nocase,
    constraint PK_reestr_DetInfo primary key (DetName)
);
