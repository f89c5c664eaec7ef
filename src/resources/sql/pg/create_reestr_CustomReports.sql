-- The scripts of the custom reports.
create table reestr_CustomReports (
    ReportName citext_150 not null,
    ScriptText text,
    constraint PK_ReportName primary key (ReportName)
);
