-- The central record of KRV-config: every line of every station's service log, in one database.
--
-- Run once by the database's administrator (a superuser, or a role with CREATEROLE and CREATEDB rights),
-- connected to the database meant for the record, for example:
--     createdb krv_record
--     psql -v ON_ERROR_STOP=1 -d krv_record -f postgresql.sql
-- then give each bench, laptop and station a login of its own in the station role:
--     CREATE ROLE bench_3 LOGIN PASSWORD '...' IN ROLE krv_station;
-- The password goes into the station's ODBC data source or the server's password file there (pgpass),
-- never into K-config.ini.
--
-- The SQL is kept plain (standard types, a table, a view, grants) so that another server can follow it;
-- only the triggers below are written in PostgreSQL's own language, and another server needs its own.

-- Owns the tables; nobody logs in as it. Its members (the plant's IT) may change what they own, and a
-- change they make is what `krvctl record verify` finds.
CREATE ROLE krv_record_owner NOLOGIN;
-- Every station's login is a member: it may add lines and read them, never change or remove one.
CREATE ROLE krv_station NOLOGIN;

CREATE SCHEMA krv_record AUTHORIZATION krv_record_owner;

-- One row for each line of a station's chained service log, exactly as the station logged it. The columns
-- beside the line are read from it, for questions across stations; the line itself is what the chain's
-- fingerprints are checked on.
CREATE TABLE krv_record.service_line (
  station_id           VARCHAR(64)  NOT NULL,  -- the station's identity, made once where it is installed
  station_name         VARCHAR(200) NOT NULL,  -- its name to show when the line was sent
  line_number          BIGINT       NOT NULL,  -- the line's number in the station's own log (header: 1)
  logged_at            VARCHAR(32)  NOT NULL,  -- the line's time, ISO 8601 with its offset from UTC
  serial_number        INTEGER      NOT NULL,
  device_type          INTEGER      NOT NULL,
  result               VARCHAR(40)  NOT NULL,  -- "verified", "verification differed", "no reply", "already set"
  previous_fingerprint CHAR(64)     NOT NULL,
  fingerprint          CHAR(64)     NOT NULL,
  line                 VARCHAR(4000) NOT NULL, -- the log's line without its line end
  received_at          TIMESTAMP WITH TIME ZONE DEFAULT CURRENT_TIMESTAMP NOT NULL,
  -- A line sent twice is refused: the station takes the refusal as "already there".
  PRIMARY KEY (station_id, fingerprint),
  UNIQUE (station_id, line_number)
);
ALTER TABLE krv_record.service_line OWNER TO krv_record_owner;
CREATE INDEX service_line_serial ON krv_record.service_line (serial_number);

-- The stations may add and read, nothing more.
GRANT USAGE ON SCHEMA krv_record TO krv_station;
GRANT SELECT, INSERT ON krv_record.service_line TO krv_station;
REVOKE UPDATE, DELETE, TRUNCATE ON krv_record.service_line FROM krv_station;

-- And nobody changes or removes a line by accident, the owner included: the trigger refuses it, and only a
-- deliberate ALTER TABLE ... DISABLE TRIGGER by the owner gets past it (which `record verify` then shows).
CREATE FUNCTION krv_record.refuse_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'the central record is append-only: a line is never changed or removed';
END;
$$;
ALTER FUNCTION krv_record.refuse_change() OWNER TO krv_record_owner;
CREATE TRIGGER service_line_append_only
  BEFORE UPDATE OR DELETE ON krv_record.service_line
  FOR EACH ROW EXECUTE FUNCTION krv_record.refuse_change();
CREATE TRIGGER service_line_no_truncate
  BEFORE TRUNCATE ON krv_record.service_line
  FOR EACH STATEMENT EXECUTE FUNCTION krv_record.refuse_change();

-- Upgrade 1: who sent each line and when, as the server knows it, never as the bench says. A record made
-- before it is upgraded by its administrator with this part alone, in the record's database:
--     sed -n '/^-- Upgrade 1:/,$p' postgresql.sql | psql -v ON_ERROR_STOP=1 -1 -d krv_record
-- Rows already there keep an empty received_by (the server did not keep who sent them), and each station's
-- identity belongs to the login that sends its next line.

-- The database login that sent the line, set by the server (with received_at) whatever the insert gave.
ALTER TABLE krv_record.service_line ADD COLUMN received_by VARCHAR(128);

-- Which login each station's identity belongs to: the one that sent its first line. Only the trigger below
-- adds to it; a station may read it and nothing more.
CREATE TABLE krv_record.station_login (
  station_id  VARCHAR(64)  PRIMARY KEY,
  login       VARCHAR(128) NOT NULL,
  since       TIMESTAMP WITH TIME ZONE DEFAULT CURRENT_TIMESTAMP NOT NULL
);
ALTER TABLE krv_record.station_login OWNER TO krv_record_owner;

GRANT SELECT ON krv_record.station_login TO krv_station;
REVOKE INSERT, UPDATE, DELETE, TRUNCATE ON krv_record.station_login FROM krv_station;

-- Who sent a line and when is the server's word, never the bench's: the trigger sets both whatever the insert
-- gave. A station's identity belongs to the login that sent its first line, and the server refuses a line of
-- that station from any other login (a constraint's refusal, which a station copied to another bench takes as
-- "another chain" and goes on under an identity of its own). It runs as the owner to add to station_login,
-- which the stations cannot write; session_user is still the login that connected.
CREATE FUNCTION krv_record.stamp_receipt() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER
  SET search_path = pg_catalog, pg_temp AS $$
DECLARE
  owner_login VARCHAR(128);
BEGIN
  NEW.received_by := session_user;
  NEW.received_at := now();
  -- The first login takes the identity; one sending at the same moment waits for it, then finds it taken.
  INSERT INTO krv_record.station_login (station_id, login) VALUES (NEW.station_id, NEW.received_by)
    ON CONFLICT (station_id) DO NOTHING;
  SELECT login INTO owner_login FROM krv_record.station_login WHERE station_id = NEW.station_id;
  IF owner_login IS DISTINCT FROM NEW.received_by THEN
    RAISE EXCEPTION USING ERRCODE = '23000',
      MESSAGE = format('station %s belongs to the login %s: the login %s may not add its lines',
                       NEW.station_id, owner_login, NEW.received_by);
  END IF;
  RETURN NEW;
END;
$$;
ALTER FUNCTION krv_record.stamp_receipt() OWNER TO krv_record_owner;
REVOKE ALL ON FUNCTION krv_record.stamp_receipt() FROM PUBLIC;
CREATE TRIGGER service_line_receipt
  BEFORE INSERT ON krv_record.service_line
  FOR EACH ROW EXECUTE FUNCTION krv_record.stamp_receipt();
