-- The call table of one detail database.
create table Detail (
    NN integer primary key autoincrement,
    PhoneNum text(10) collate nocase,
    CallDateTime text(14) collate nocase,
    Abonent text(50) collate nocase,
    AbonentPrep text(50) collate nocase,
    Duration integer,
    Direction text(1) collate nocase,
    CallType text(100) collate nocase,
    Service text(100) collate nocase,
    ServicePrep text(30) collate nocase,
    SubService text(10) collate nocase,
    ZonePC text(255) collate nocase,
    ZoneVTK text(255) collate nocase,
    local_MG_roum text(10) collate nocase,
    Cost real
);
