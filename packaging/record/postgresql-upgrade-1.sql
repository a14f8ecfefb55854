-- The central record's first upgrade: who sent each line and when, as the server knows it, never as the bench
-- says. postgresql.sql includes it; a record made before it is upgraded by its administrator with
--     psql -v ON_ERROR_STOP=1 -d krv_record -f postgresql-upgrade-1.sql
-- once, in the record's database. Rows already there keep an empty received_by (the server did not keep who
-- sent them), and each station's identity belongs to the login that sends its first line after it.

BEGIN;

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

COMMIT;
