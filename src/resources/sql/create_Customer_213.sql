-- Amount due kept for client 213.
create table Customer_213 (
    id integer primary key autoincrement,
    FieldName text(150) collate nocase,
    FieldValue text(255) collate nocase
);
