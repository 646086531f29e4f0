/*
 * Holds the SQL that makes the address pool schema in PostgreSQL and the code that installs or
 * upgrades it. Stations may read the tables but change them through functions that run with their
 * owner's rights. A reservation locks its pool's row, fills a gap left by a failed board or else
 * advances next_address, and an exclusion constraint refuses an address that another board still
 * holds. InitSchema works in one transaction: under an advisory lock it asks SchemaVersion what is
 * there, makes the roles, then runs the missing steps in order.
 */
#include "schema.h"

#include <array>

#include "strfmt.h"

namespace addrpool {

namespace {

// Addresses are kept as bigint, the six bytes as one number in the pool's
// bit order. A board takes the addresses [first_address, first_address +
// addresses). The states of a board: reserved (no word written yet),
// writing, verified, programmed; used (settled as used without a recorded
// outcome); failed (its addresses free again) and reissued (a failed board
// whose addresses were handed out again). The first five hold their
// addresses: the exclusion constraint of the table keeps an address on at
// most one such board in the whole database.
constexpr const char* kVersion1 = R"sql(
CREATE SCHEMA srompool;
CREATE TABLE srompool.schema_version (version integer NOT NULL);
INSERT INTO srompool.schema_version VALUES (1);

CREATE TABLE srompool.pools (
  name text PRIMARY KEY CHECK (name <> ''),
  first_address bigint NOT NULL,
  last_address bigint NOT NULL,
  token_order boolean NOT NULL DEFAULT false,
  next_address bigint NOT NULL,
  created timestamptz NOT NULL DEFAULT now(),
  CHECK (first_address >= 0 AND first_address <= last_address
         AND last_address < 281474976710656),
  CHECK (next_address >= first_address AND next_address <= last_address + 1),
  EXCLUDE USING gist ((int8range(first_address, last_address, '[]')) WITH &&)
);

CREATE TABLE srompool.boards (
  id bigserial PRIMARY KEY,
  pool text NOT NULL REFERENCES srompool.pools (name),
  first_address bigint NOT NULL,
  addresses integer NOT NULL CHECK (addresses >= 1),
  station text NOT NULL,
  host text NOT NULL,
  process integer NOT NULL,
  template text NOT NULL,
  srom text NOT NULL,
  state text NOT NULL CHECK (state IN ('reserved', 'writing', 'verified', 'programmed', 'used',
                                       'failed', 'reissued')),
  reserved_at timestamptz NOT NULL DEFAULT clock_timestamp(),
  finished_at timestamptz,
  settled_by text,
  reason text,
  EXCLUDE USING gist ((int8range(first_address, first_address + addresses)) WITH &&)
    WHERE (state IN ('reserved', 'writing', 'verified', 'programmed', 'used'))
);
CREATE INDEX boards_in_flight ON srompool.boards (pool, station)
  WHERE state IN ('reserved', 'writing', 'verified');
CREATE INDEX boards_free_again ON srompool.boards (pool, first_address) WHERE state = 'failed';
CREATE INDEX boards_by_time ON srompool.boards (pool, reserved_at);

CREATE TABLE srompool.log_lines (
  id bigserial PRIMARY KEY,
  pool text NOT NULL REFERENCES srompool.pools (name),
  board bigint REFERENCES srompool.boards (id),
  station text NOT NULL,
  logged_at timestamptz NOT NULL DEFAULT clock_timestamp(),
  line text NOT NULL
);

-- A failed board gives its addresses back: the pool's next address moves
-- back when they were the last handed out, else they are a gap that the
-- next reservation fills.
CREATE FUNCTION srompool.give_back(p_board bigint) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = srompool, pg_temp AS $$
DECLARE b boards;
BEGIN
  UPDATE boards SET state = 'failed', finished_at = clock_timestamp()
    WHERE id = p_board AND state IN ('reserved', 'writing', 'verified') RETURNING * INTO b;
  IF FOUND THEN
    UPDATE pools SET next_address = b.first_address
      WHERE name = b.pool AND next_address = b.first_address + b.addresses;
  END IF;
END $$;

-- Reserves the addresses of one board in one transaction: one row. When
-- the range is exhausted its board is NULL and first_address is the
-- address that would have been handed out.
CREATE FUNCTION srompool.reserve(p_pool text, p_addresses integer, p_token_order boolean,
                                 p_station text, p_host text, p_process integer,
                                 p_template text, p_srom text)
RETURNS TABLE (board bigint, first_address bigint, last_address bigint)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = srompool, pg_temp AS $$
DECLARE
  p pools;
  candidate bigint;
BEGIN
  -- The pool's row is locked until this transaction commits, so the
  -- reservations of a pool follow one another. The commit does not wait for
  -- the disk: the board is touched only after its write stage is recorded,
  -- and that commit (which waits) carries this one to the disk with it,
  -- since the log is written in order. A reservation lost in a crash of the
  -- server before that was never acted on.
  PERFORM set_config('synchronous_commit', 'off', true);
  SELECT * INTO p FROM pools WHERE name = p_pool FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'there is no address pool named %', p_pool USING ERRCODE = 'SRP01';
  END IF;
  IF p.token_order <> p_token_order THEN
    RAISE EXCEPTION 'the address pool % counts in % bit order', p_pool,
      CASE WHEN p.token_order THEN 'Token Ring' ELSE 'IEEE' END USING ERRCODE = 'SRP02';
  END IF;
  -- First a gap that a failed board left below the next address, if this
  -- board fits in it.
  SELECT f.first_address INTO candidate FROM boards f
    WHERE f.pool = p_pool AND f.state = 'failed' AND f.first_address < p.next_address
      AND f.first_address + p_addresses <= p.next_address
      AND NOT EXISTS (
        SELECT 1 FROM boards b
        WHERE b.state IN ('reserved', 'writing', 'verified', 'programmed', 'used')
          AND int8range(b.first_address, b.first_address + b.addresses)
              && int8range(f.first_address, f.first_address + p_addresses))
    ORDER BY f.first_address LIMIT 1;
  IF candidate IS NULL THEN
    candidate := p.next_address;
    IF candidate + p_addresses - 1 > p.last_address THEN
      RETURN QUERY SELECT NULL::bigint, candidate, p.last_address;
      RETURN;
    END IF;
    UPDATE pools SET next_address = candidate + p_addresses WHERE name = p_pool;
  END IF;
  UPDATE boards f SET state = 'reissued'
    WHERE f.pool = p_pool AND f.state = 'failed'
      AND int8range(f.first_address, f.first_address + f.addresses)
          && int8range(candidate, candidate + p_addresses);
  RETURN QUERY
    INSERT INTO boards (pool, first_address, addresses, station, host, process, template, srom,
                        state)
    VALUES (p_pool, candidate, p_addresses, p_station, p_host, p_process, p_template, p_srom,
            'reserved')
    RETURNING id, candidate, p.last_address;
END $$;

-- A station records how far its board got: writing, verified, programmed
-- or failed. Recording a state again changes nothing, so that a station
-- may repeat a call whose answer it lost.
CREATE FUNCTION srompool.record(p_board bigint, p_station text, p_state text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = srompool, pg_temp AS $$
DECLARE b boards;
BEGIN
  SELECT * INTO b FROM boards WHERE id = p_board AND station = p_station FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'board % of station % is not in the database', p_board, p_station
      USING ERRCODE = 'SRP04';
  END IF;
  IF b.state = p_state THEN RETURN; END IF;
  -- Losing this step in a crash of the server leaves the board counted as
  -- being written, which settles as used all the same: it need not wait
  -- for the disk.
  -- So does giving the addresses of a failed board back: lost, the board
  -- stays in flight and its station's next run settles it.
  IF p_state IN ('verified', 'failed') THEN
    PERFORM set_config('synchronous_commit', 'off', true);
  END IF;
  IF p_state = 'failed' THEN
    IF b.state IN ('reserved', 'writing', 'verified') THEN PERFORM give_back(p_board); RETURN; END IF;
  ELSIF (p_state = 'writing' AND b.state = 'reserved')
     OR (p_state = 'verified' AND b.state = 'writing')
     OR (p_state = 'programmed' AND b.state IN ('writing', 'verified')) THEN
    UPDATE boards SET state = p_state,
      finished_at = CASE WHEN p_state = 'programmed' THEN clock_timestamp() END
      WHERE id = p_board;
    RETURN;
  END IF;
  RAISE EXCEPTION 'board % is %, it cannot become %', p_board, b.state, p_state
    USING ERRCODE = 'SRP05';
END $$;

CREATE FUNCTION srompool.log_line(p_pool text, p_board bigint, p_station text, p_line text)
RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = srompool, pg_temp AS $$
  INSERT INTO log_lines (pool, board, station, line) VALUES (p_pool, p_board, p_station, p_line);
$$;

-- The board programmed and its line of the operation log, in one
-- transaction.
CREATE FUNCTION srompool.record_programmed(p_board bigint, p_station text, p_line text)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = srompool, pg_temp AS $$
BEGIN
  PERFORM record(p_board, p_station, 'programmed');
  INSERT INTO log_lines (pool, board, station, line)
    SELECT pool, id, station, p_line FROM boards WHERE id = p_board;
END $$;

-- The next run of a station settles what its runs left in flight: a board
-- not yet written gives its addresses back; one whose write had begun
-- counts as used.
CREATE FUNCTION srompool.settle_own(p_pool text, p_station text)
RETURNS TABLE (first_address bigint, addresses integer, stage text)
LANGUAGE plpgsql SECURITY DEFINER SET search_path = srompool, pg_temp AS $$
DECLARE b boards;
BEGIN
  FOR b IN SELECT * FROM boards
           WHERE pool = p_pool AND station = p_station
             AND state IN ('reserved', 'writing', 'verified')
           ORDER BY first_address FOR UPDATE LOOP
    IF b.state = 'reserved' THEN
      PERFORM give_back(b.id);
    ELSE
      UPDATE boards SET state = 'used', finished_at = clock_timestamp(), settled_by = p_station,
        reason = CASE WHEN b.state = 'verified'
                      THEN 'written and verified; the run stopped before its records were complete'
                      ELSE 'the run stopped while the board was being written' END
        WHERE id = b.id;
    END IF;
    first_address := b.first_address;
    addresses := b.addresses;
    stage := b.state;
    RETURN NEXT;
  END LOOP;
END $$;

REVOKE ALL ON ALL FUNCTIONS IN SCHEMA srompool FROM PUBLIC;
GRANT USAGE ON SCHEMA srompool TO srompool_station, srompool_admin;
GRANT SELECT ON ALL TABLES IN SCHEMA srompool TO srompool_station;
GRANT EXECUTE ON FUNCTION srompool.reserve(text, integer, boolean, text, text, integer, text, text),
  srompool.record(bigint, text, text), srompool.log_line(text, bigint, text, text),
  srompool.record_programmed(bigint, text, text),
  srompool.settle_own(text, text) TO srompool_station;
GRANT srompool_station TO srompool_admin;
GRANT SELECT, INSERT, UPDATE ON ALL TABLES IN SCHEMA srompool TO srompool_admin;
GRANT USAGE ON ALL SEQUENCES IN SCHEMA srompool TO srompool_admin;
GRANT EXECUTE ON ALL FUNCTIONS IN SCHEMA srompool TO srompool_admin;
)sql";

// The roles are made once per cluster; a database of a cluster that has
// them already uses them.
constexpr const char* kRoles = R"sql(
DO $$ BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'srompool_station') THEN
    CREATE ROLE srompool_station NOLOGIN;
  END IF;
  IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'srompool_admin') THEN
    CREATE ROLE srompool_admin NOLOGIN;
  END IF;
END $$;
)sql";

// The steps from each version to the next; step i brings version i to i + 1.
constexpr std::array<const char*, kSchemaVersion> kSteps = {kVersion1};

}  // namespace

// Gives -1 when the version cannot be read, 0 when the schema is not there, and otherwise the
// highest version recorded. It neither begins nor ends a transaction, so InitSchema can call it
// inside its own.
int SchemaVersion(PgConnection& db, std::string& error) {
  // to_regclass yields NULL for a missing table where a plain SELECT from it would raise an error.
  // On a new database that error would abort the transaction InitSchema has open, and each later
  // statement in it would be refused.
  PgResult exists = db.Exec("SELECT to_regclass('srompool.schema_version') IS NOT NULL");
  if (!exists.ok()) {
    // A statement that got no answer from the server may have no message of its own; the
    // connection's last error then takes its place.
    error = exists.message().empty() ? db.error() : exists.message();
    return -1;
  }
  // Results arrive in text format, where a boolean is "t" or "f". The 0 makes InitSchema start
  // with the first step.
  if (exists.text(0, 0) != "t") return 0;
  PgResult version = db.Exec("SELECT max(version) FROM srompool.schema_version");
  // max() over an empty table still gives one row, holding NULL, so the row count alone would not
  // notice a missing version. number() would turn that NULL into 0, and InitSchema would then try
  // to create a schema that exists.
  if (!version.ok() || version.rows() != 1 || version.null(0, 0)) {
    error = version.message();
    return -1;
  }
  return static_cast<int>(version.number(0, 0));
}

// `done` carries the text for the operator in both cases: what was made or found on true, the
// reason on false. The success texts end with a line feed; the failure texts are not given one.
// Call it with no transaction open on `db`, because its ROLLBACK or COMMIT would end the caller's
// transaction too.
bool InitSchema(PgConnection& db, std::string& done) {
  const auto failed = [&](const PgResult& result) {
    // The message has to be taken before the ROLLBACK, since the next statement on the connection
    // replaces the last error that db.error() reads.
    done = result.message().empty() ? db.error() : result.message();
    // The outcome of the ROLLBACK is ignored: if the connection is gone, the server discards the
    // open transaction by itself.
    db.Exec("ROLLBACK");
    return false;
  };
  // PostgreSQL can roll back CREATE SCHEMA, CREATE ROLE and GRANT like any other change, so one
  // transaction can span all that follows. A script that stops half way leaves neither some of the
  // tables nor a version number that vouches for them.
  PgResult begin = db.Exec("BEGIN");
  if (!begin.ok()) return failed(begin);
  // Two administrators running init at once: the second waits, then finds
  // the schema made.
  if (PgResult lock = db.Exec("SELECT pg_advisory_xact_lock(6066600)"); !lock.ok())
    return failed(lock);
  std::string error;
  // The version must be read after the advisory lock is taken. Read earlier, two runs could both
  // find 0, and the second would fail at CREATE SCHEMA once the first had committed. At
  // PostgreSQL's default isolation level each statement sees what was committed before it began,
  // so the run that waited finds the finished schema here.
  const int version = SchemaVersion(db, error);
  // SchemaVersion hands over its error as text and not as a PgResult, so this exit does its own
  // rollback instead of going through `failed`.
  if (version < 0) {
    done = error;
    db.Exec("ROLLBACK");
    return false;
  }
  // There are no steps downwards. Without this check a database one version ahead would skip the
  // loop below, and the UPDATE after it would write the older number over the newer one.
  if (version > kSchemaVersion) {
    done = srom::StrPrintf("the schema is at version %d, newer than this srompool (%d)", version,
                           kSchemaVersion);
    db.Exec("ROLLBACK");
    return false;
  }
  if (version == kSchemaVersion) {
    // Nothing has been written at this point; the ROLLBACK just ends the transaction and with it
    // the advisory lock. Running init again therefore counts as success, but it returns before
    // kRoles, so a role dropped since then is not made again.
    db.Exec("ROLLBACK");
    done = srom::StrPrintf("The schema of the address pools is at version %d already.\n", version);
    return true;
  }
  // The roles must exist before the first step, whose GRANT statements name them. CREATE ROLE has
  // no IF NOT EXISTS form, hence the lookup in pg_roles inside the script.
  if (PgResult roles = db.Script(kRoles); !roles.ok()) return failed(roles);
  // `step` is both the version a step starts from and its index: a new database is at 0 and begins
  // with kSteps[0], while one at version 1 would begin with kSteps[1]. Raising kSchemaVersion
  // lengthens the array, so the new script has to be added to kSteps in the same change; an entry
  // left out would be a null pointer.
  for (int step = version; step < kSchemaVersion; ++step) {
    // PQexec stops at the first statement that fails and returns its error, so one check covers a
    // whole script. A step must not contain a COMMIT: that would make half an upgrade permanent
    // and let go of the advisory lock before the remaining steps ran.
    if (PgResult result = db.Script(kSteps[static_cast<std::size_t>(step)]); !result.ok())
      return failed(result);
  }
  // kVersion1 inserts the version row itself, so the UPDATE is for a schema that was there before
  // this run. It needs no WHERE, as that script puts a single row in the table.
  if (version > 0) {
    // The parameter is sent as text without a type; the server takes it as an integer from the
    // column it is assigned to.
    PgResult mark = db.Exec("UPDATE srompool.schema_version SET version = $1",
                            {std::to_string(kSchemaVersion)});
    if (!mark.ok()) return failed(mark);
  }
  // The new schema becomes visible to other sessions here, and a second init that was waiting for
  // the lock goes on. PostgreSQL answers a COMMIT of an already failed transaction with a rollback
  // and no error, which is why the statements before it are checked one by one. If the connection
  // drops during the COMMIT its outcome is unknown; running init again finds out, because it reads
  // the version afresh.
  if (PgResult commit = db.Exec("COMMIT"); !commit.ok()) return failed(commit);
  // `version` still holds what was found before the steps ran, so 0 stands for a schema made from
  // nothing and a higher number for the version upgraded from.
  done = version == 0 ? srom::StrPrintf("The schema of the address pools is made (version %d).\n",
                                        kSchemaVersion)
                      : srom::StrPrintf(
                            "The schema of the address pools is upgraded from version "
                            "%d to %d.\n",
                            version, kSchemaVersion);
  return true;
}

}  // namespace addrpool
