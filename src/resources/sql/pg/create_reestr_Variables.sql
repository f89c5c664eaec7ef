-- Named values of the registry.
create table reestr_Variables (
    var_name citext_50 not null,
    var_value citext_255,
    constraint PK_reestr_Variables primary key (var_name)
);
