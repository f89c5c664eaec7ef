-- Named values of the registry.
create table reestr_Variables (
    var_name text(50) not null collate nocase,
    var_value text(255) collate nocase,
    constraint PK_reestr_Variables primary key (var_name)
);
