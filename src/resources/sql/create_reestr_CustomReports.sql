-- The scripts of the custom reports.
create table reestr_CustomReports (
    ReportName text(150) not null collate nocase,
    ScriptText text,
    constraint PK_ReportName primary key (ReportName)
);
