-- Facts of a bill kept for clients 133-135 (name and value rows).
create table Customer (
    id integer primary key autoincrement,
    LicNum text(50) collate nocase,
    BillNum text(50) collate nocase,
    FieldName text(150) collate nocase,
    PhoneNum text(50) collate nocase,
    FieldValue text(255) collate nocase
);
