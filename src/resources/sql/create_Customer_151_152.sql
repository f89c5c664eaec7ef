-- Bill number and date kept for clients 151 and 152.
create table Customer_151_152 (
    id integer primary key autoincrement,
    FieldName text(150) collate nocase,
    FieldValue text(255) collate nocase
);
