-- The SQL catalogue: one row per virtual instrument in hierarchy, one row per header and data
-- file pair in hd_entries, one row per VIDF file in v_entries. The begin triple of an entry
-- also names its files.
CREATE TABLE IF NOT EXISTS hierarchy (
    data_key INTEGER PRIMARY KEY,  -- assigned by the database when NULL is inserted
    project TEXT NOT NULL,
    mission TEXT NOT NULL,
    experiment TEXT NOT NULL,
    instrument TEXT NOT NULL,
    virtual TEXT NOT NULL,
    UNIQUE (project, mission, experiment, instrument, virtual)
);

CREATE TABLE IF NOT EXISTS hd_entries (
    data_key INT NOT NULL,
    b_yr YEAR NOT NULL,
    b_day SMALLINT UNSIGNED NOT NULL,
    b_msec INT UNSIGNED NOT NULL,
    e_yr YEAR NOT NULL,
    e_day SMALLINT UNSIGNED NOT NULL,
    e_msec INT UNSIGNED NOT NULL,
    size MEDIUMINT UNSIGNED,
    archive_label CHAR,
    archive_date TIMESTAMP,
    PRIMARY KEY (data_key, b_yr, b_day, b_msec)
);

CREATE TABLE IF NOT EXISTS v_entries (
    data_key INT NOT NULL,
    b_yr YEAR NOT NULL,
    b_day SMALLINT UNSIGNED NOT NULL,
    b_msec INT UNSIGNED NOT NULL,
    e_yr YEAR NOT NULL,
    e_day SMALLINT UNSIGNED NOT NULL,
    e_msec INT UNSIGNED NOT NULL,
    size MEDIUMINT UNSIGNED,
    archive_label CHAR,
    archive_date TIMESTAMP,
    PRIMARY KEY (data_key, b_yr, b_day, b_msec)
);
