#include "rest/Schema.h"
#include "store/Database.h"
#include "store/PgConnection.h"

#include <array>
#include <stdexcept>
#include <string_view>

namespace sanvira::server::rest {

namespace {
void replaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos)
        throw std::logic_error("schema text changed: " + from);
    text.replace(at, from.size(), to);
}
} // namespace

namespace {
// The lists versioned in list_versions: each is named after the table it follows.
constexpr std::array<const char*, 6> kVersionedLists{"patients", "appointments", "clinical_records",
                                                     "income",   "invoices",     "members"};

std::string listVersionsSql(bool pg) {
    // The names as a one-column table `l(name)`, in words both engines read.
    std::string names = "(";
    for (const char* list : kVersionedLists)
        names += std::string(names.size() > 1 ? " UNION ALL " : "") + "SELECT '" + list + "' AS name";
    names += ") AS l";
    std::string sql = std::string(pg ? "CREATE TABLE list_versions (\n  clinic_id TEXT COLLATE \"C\" NOT NULL,\n"
                                       "  list TEXT COLLATE \"C\" NOT NULL,\n  version BIGINT NOT NULL DEFAULT 0,\n"
                                     : "CREATE TABLE list_versions (\n  clinic_id TEXT NOT NULL,\n  list TEXT NOT NULL,\n"
                                       "  version INTEGER NOT NULL DEFAULT 0,\n") +
                      "  PRIMARY KEY (clinic_id, list)\n);\n"
                      "INSERT INTO list_versions(clinic_id, list) SELECT c.id, l.name FROM clinics c, " + names + ";\n";
    if (pg) {
        sql += R"SQL(
CREATE FUNCTION bump_list_version() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'DELETE' THEN
    UPDATE list_versions SET version = version + 1 WHERE clinic_id = OLD.clinic_id AND list = TG_ARGV[0];
  ELSE
    UPDATE list_versions SET version = version + 1 WHERE clinic_id = NEW.clinic_id AND list = TG_ARGV[0];
  END IF;
  RETURN NULL;
END $$;
CREATE FUNCTION add_list_versions() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'DELETE' THEN
    DELETE FROM list_versions WHERE clinic_id = OLD.id;
  ELSE
    INSERT INTO list_versions(clinic_id, list) SELECT NEW.id, l.name FROM )SQL" +
               names + R"SQL(;
  END IF;
  RETURN NULL;
END $$;
CREATE TRIGGER clinics_lists AFTER INSERT OR DELETE ON clinics FOR EACH ROW EXECUTE FUNCTION add_list_versions();
)SQL";
        for (const char* list : kVersionedLists)
            sql += std::string("CREATE TRIGGER ") + list + "_version AFTER INSERT OR UPDATE OR DELETE ON " + list +
                   " FOR EACH ROW EXECUTE FUNCTION bump_list_version('" + list + "');\n";
        return sql;
    }
    sql += "CREATE TRIGGER clinics_lists AFTER INSERT ON clinics BEGIN\n"
           "  INSERT INTO list_versions(clinic_id, list) SELECT NEW.id, l.name FROM " +
           names + ";\nEND;\n"
                   "CREATE TRIGGER clinics_lists_gone AFTER DELETE ON clinics BEGIN\n"
                   "  DELETE FROM list_versions WHERE clinic_id = OLD.id;\nEND;\n";
    for (const char* list : kVersionedLists)
        for (const char* op : {"INSERT", "UPDATE", "DELETE"}) {
            const char* row = std::string_view(op) == "DELETE" ? "OLD" : "NEW";
            sql += std::string("CREATE TRIGGER ") + list + "_version_" + op + " AFTER " + op + " ON " + list +
                   " BEGIN\n  UPDATE list_versions SET version = version + 1 WHERE clinic_id = " + row +
                   ".clinic_id AND list = '" + list + "';\nEND;\n";
        }
    return sql;
}
} // namespace

// Every clinic-owned table carries clinic_id, and links between records go through
// (clinic_id, id) pairs, so the schema itself refuses a link across clinics.
void migrate(Database& db) {
    db.migrate("rest-1", R"SQL(
CREATE TABLE clinics (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  slug TEXT NOT NULL UNIQUE,
  tagline TEXT NOT NULL DEFAULT '',
  logo_data TEXT NOT NULL DEFAULT '',
  logo_url TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  online_booking INTEGER NOT NULL DEFAULT 1,
  booking_start TEXT NOT NULL DEFAULT '09:00',
  booking_end TEXT NOT NULL DEFAULT '18:00',
  created_at INTEGER NOT NULL
);

CREATE TABLE members (
  id TEXT PRIMARY KEY,
  clinic_id TEXT NOT NULL REFERENCES clinics(id) ON DELETE CASCADE,
  user_sub TEXT UNIQUE,
  email TEXT NOT NULL,
  role TEXT NOT NULL CHECK (role IN ('owner', 'admin', 'medico', 'recepcion')),
  nombre TEXT NOT NULL DEFAULT '',
  especialidad TEXT NOT NULL DEFAULT '',
  cmp TEXT NOT NULL DEFAULT '',
  firma_medico TEXT,
  created_at INTEGER NOT NULL,
  joined_at INTEGER,
  UNIQUE (clinic_id, email)
);
CREATE INDEX members_pending ON members(email) WHERE user_sub IS NULL;

CREATE TABLE locations (
  id TEXT PRIMARY KEY,
  clinic_id TEXT NOT NULL REFERENCES clinics(id) ON DELETE CASCADE,
  nombre TEXT NOT NULL,
  direccion TEXT NOT NULL DEFAULT '',
  is_default INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL
);
CREATE INDEX locations_clinic ON locations(clinic_id, created_at);

CREATE TABLE patients (
  id TEXT PRIMARY KEY,
  clinic_id TEXT NOT NULL REFERENCES clinics(id) ON DELETE CASCADE,
  nombre TEXT NOT NULL,
  sort_key TEXT NOT NULL,
  document_type TEXT NOT NULL DEFAULT 'DNI',
  document_number TEXT NOT NULL DEFAULT '',
  telefono TEXT NOT NULL DEFAULT '',
  archived_at INTEGER,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  UNIQUE (clinic_id, id)
);
CREATE INDEX patients_list ON patients(clinic_id, archived_at, sort_key);
CREATE INDEX patients_document ON patients(clinic_id, document_number);
CREATE INDEX patients_phone ON patients(clinic_id, telefono);

CREATE TABLE appointments (
  id TEXT PRIMARY KEY,
  clinic_id TEXT NOT NULL REFERENCES clinics(id) ON DELETE CASCADE,
  patient_id TEXT NOT NULL,
  paciente_nombre TEXT NOT NULL DEFAULT '',
  paciente_telefono TEXT NOT NULL DEFAULT '',
  fecha TEXT NOT NULL,
  hora TEXT NOT NULL,
  motivo TEXT NOT NULL DEFAULT '',
  estado TEXT NOT NULL DEFAULT 'pendiente',
  origen TEXT NOT NULL DEFAULT 'agenda',
  reminder_sent_at INTEGER,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  FOREIGN KEY (clinic_id, patient_id) REFERENCES patients(clinic_id, id)
);
CREATE INDEX appointments_day ON appointments(clinic_id, fecha, hora);
CREATE INDEX appointments_patient ON appointments(clinic_id, patient_id);

CREATE TABLE clinical_records (
  id TEXT PRIMARY KEY,
  clinic_id TEXT NOT NULL REFERENCES clinics(id) ON DELETE CASCADE,
  patient_id TEXT NOT NULL,
  fecha TEXT NOT NULL,
  content TEXT NOT NULL,
  author_member_id TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  FOREIGN KEY (clinic_id, patient_id) REFERENCES patients(clinic_id, id)
);
CREATE INDEX clinical_records_list ON clinical_records(clinic_id, fecha);
CREATE INDEX clinical_records_patient ON clinical_records(clinic_id, patient_id, fecha);

CREATE TABLE income (
  id TEXT PRIMARY KEY,
  clinic_id TEXT NOT NULL REFERENCES clinics(id) ON DELETE CASCADE,
  monto REAL NOT NULL,
  fecha TEXT NOT NULL,
  metodo TEXT NOT NULL,
  descripcion TEXT NOT NULL DEFAULT '',
  invoice_numero TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE INDEX income_list ON income(clinic_id, fecha);

CREATE TABLE billing_configs (
  clinic_id TEXT PRIMARY KEY REFERENCES clinics(id) ON DELETE CASCADE,
  ruc TEXT NOT NULL DEFAULT '',
  razon_social TEXT NOT NULL DEFAULT '',
  nombre_comercial TEXT NOT NULL DEFAULT '',
  direccion TEXT NOT NULL DEFAULT '',
  ubigeo TEXT NOT NULL DEFAULT '150101',
  environment TEXT NOT NULL DEFAULT 'beta',
  sol_user TEXT NOT NULL DEFAULT '',
  sol_pass BLOB,
  certificate BLOB,
  certificate_password BLOB,
  serie_boleta TEXT NOT NULL DEFAULT 'B001',
  serie_factura TEXT NOT NULL DEFAULT 'F001',
  ready INTEGER NOT NULL DEFAULT 0,
  updated_at INTEGER NOT NULL
);

CREATE TABLE invoice_counters (
  clinic_id TEXT NOT NULL REFERENCES clinics(id) ON DELETE CASCADE,
  serie TEXT NOT NULL,
  last_number INTEGER NOT NULL,
  PRIMARY KEY (clinic_id, serie)
);

CREATE TABLE invoices (
  id TEXT PRIMARY KEY,
  clinic_id TEXT NOT NULL REFERENCES clinics(id) ON DELETE CASCADE,
  income_id TEXT REFERENCES income(id) ON DELETE SET NULL,
  tipo_doc TEXT NOT NULL,
  serie TEXT NOT NULL,
  correlativo INTEGER NOT NULL,
  numero TEXT NOT NULL,
  cliente_tipo_doc TEXT NOT NULL,
  cliente_num_doc TEXT NOT NULL,
  cliente_nombre TEXT NOT NULL,
  descripcion TEXT NOT NULL DEFAULT '',
  monto REAL NOT NULL,
  valor_venta REAL NOT NULL,
  igv REAL NOT NULL,
  fecha_emision TEXT NOT NULL,
  environment TEXT NOT NULL,
  sunat_accepted INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  UNIQUE (clinic_id, numero)
);
CREATE INDEX invoices_list ON invoices(clinic_id, created_at);

CREATE TABLE portal_tokens (
  token_hash TEXT PRIMARY KEY,
  clinic_id TEXT NOT NULL,
  patient_id TEXT NOT NULL,
  issuer_member_id TEXT,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  FOREIGN KEY (clinic_id, patient_id) REFERENCES patients(clinic_id, id) ON DELETE CASCADE
);
)SQL");

    // Patients registered by an online request wait for staff to confirm them; an online request
    // whose name or phone differs from the patient it matched keeps what the visitor typed apart
    // from the patient's own contact; portal links carry an id (to list and revoke them) and
    // whether they open the clinical history.
    const std::string rest2 = R"SQL(
ALTER TABLE patients ADD COLUMN origen TEXT NOT NULL DEFAULT 'registro';
ALTER TABLE patients ADD COLUMN por_confirmar INTEGER NOT NULL DEFAULT 0;

ALTER TABLE appointments ADD COLUMN no_verificado INTEGER NOT NULL DEFAULT 0;
ALTER TABLE appointments ADD COLUMN solicitante_nombre TEXT NOT NULL DEFAULT '';
ALTER TABLE appointments ADD COLUMN solicitante_telefono TEXT NOT NULL DEFAULT '';
CREATE INDEX appointments_online ON appointments(clinic_id, origen, created_at);
-- Online requests made before: what the visitor typed is the requester's; one whose contact
-- differs from its patient's takes the patient's and is marked.
UPDATE appointments SET solicitante_nombre = paciente_nombre, solicitante_telefono = paciente_telefono
  WHERE origen = 'online';
UPDATE appointments SET no_verificado = 1,
  paciente_nombre = (SELECT p.nombre FROM patients p WHERE p.clinic_id = appointments.clinic_id AND p.id = appointments.patient_id),
  paciente_telefono = (SELECT p.telefono FROM patients p WHERE p.clinic_id = appointments.clinic_id AND p.id = appointments.patient_id)
  WHERE origen = 'online' AND EXISTS (SELECT 1 FROM patients p WHERE p.clinic_id = appointments.clinic_id
    AND p.id = appointments.patient_id
    AND (p.telefono <> appointments.paciente_telefono OR lower(trim(p.nombre)) <> lower(trim(appointments.paciente_nombre))));

ALTER TABLE portal_tokens ADD COLUMN id TEXT;
ALTER TABLE portal_tokens ADD COLUMN historial INTEGER NOT NULL DEFAULT 0;
UPDATE portal_tokens SET id = lower(hex(randomblob(16))),
  historial = COALESCE((SELECT m.role <> 'recepcion' FROM members m
                        WHERE m.clinic_id = portal_tokens.clinic_id AND m.id = portal_tokens.issuer_member_id), 0);
CREATE UNIQUE INDEX portal_tokens_id ON portal_tokens(id);
CREATE INDEX portal_tokens_patient ON portal_tokens(clinic_id, patient_id, created_at);
)SQL";
    // The same on PostgreSQL, which has its own random text and no boolean-to-integer coercion.
    std::string rest2pg = store::toPgSchema(rest2);
    replaceOnce(rest2pg, "lower(hex(randomblob(16)))", "md5(random()::text || clock_timestamp()::text)");
    replaceOnce(rest2pg, "SELECT m.role <> 'recepcion'", "SELECT (m.role <> 'recepcion')::int");
    db.migrate("rest-2", rest2, rest2pg);

    // A consultation keeps its author (who signs its prescription) and, apart, who edited it last and when.
    db.migrate("rest-3", R"SQL(
ALTER TABLE clinical_records ADD COLUMN modified_by_member_id TEXT;
ALTER TABLE clinical_records ADD COLUMN modified_at INTEGER;
)SQL");

    // Opening days next to the hours (ISO weekdays, Monday to Saturday unless changed), and
    // whether the clinic opens on national holidays.
    db.migrate("rest-4", R"SQL(
ALTER TABLE clinics ADD COLUMN dias_atencion TEXT NOT NULL DEFAULT '1,2,3,4,5,6';
ALTER TABLE clinics ADD COLUMN atiende_feriados INTEGER NOT NULL DEFAULT 0;
)SQL");

    // An income may name the patient who paid, so that the receipt starts with her document;
    // deleting the patient keeps the income and drops the link.
    db.migrate("rest-5", R"SQL(
ALTER TABLE income ADD COLUMN patient_id TEXT REFERENCES patients(id) ON DELETE SET NULL;
)SQL");

    // Lists break ties of equal times by insertion order, SQLite's implicit rowid; PostgreSQL
    // gets the same column, numbered as rows arrive.
    db.migrate("rest-6", "SELECT 1;", R"SQL(
ALTER TABLE members ADD COLUMN rowid BIGSERIAL;
ALTER TABLE clinical_records ADD COLUMN rowid BIGSERIAL;
ALTER TABLE income ADD COLUMN rowid BIGSERIAL;
ALTER TABLE invoices ADD COLUMN rowid BIGSERIAL;
ALTER TABLE portal_tokens ADD COLUMN rowid BIGSERIAL;
)SQL");

    // Every clinic keeps one version per list its staff reload, bumped by the database itself in
    // the transaction of every write to the list's table, whichever code path or server process
    // writes. The serialized lists are kept while their versions stand (ListCache).
    db.migrate("rest-7", listVersionsSql(false), listVersionsSql(true));

    // The access record of clinical data (AccessLog.h): append only, so the database itself refuses
    // to change or remove an entry. Not tied to the clinic's rows by a foreign key: it outlives them.
    const std::string rest8 = R"SQL(
CREATE TABLE access_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  clinic_id TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  actor_kind TEXT NOT NULL CHECK (actor_kind IN ('member', 'portal')),
  actor_id TEXT NOT NULL,
  actor_role TEXT,
  patient_id TEXT,
  record_id TEXT,
  action_code TEXT NOT NULL
    CHECK (action_code IN ('list', 'view', 'create', 'update', 'delete', 'portal_view', 'prescription')),
  outcome TEXT NOT NULL CHECK (outcome IN ('ok', 'refused')),
  address TEXT NOT NULL DEFAULT ''
);
CREATE INDEX access_log_clinic ON access_log(clinic_id, id);
CREATE INDEX access_log_patient ON access_log(clinic_id, patient_id, id);
)SQL";
    db.migrate("rest-8", rest8 + R"SQL(
CREATE TRIGGER access_log_no_update BEFORE UPDATE ON access_log BEGIN
  SELECT RAISE(ABORT, 'access_log is append-only');
END;
CREATE TRIGGER access_log_no_delete BEFORE DELETE ON access_log BEGIN
  SELECT RAISE(ABORT, 'access_log is append-only');
END;
)SQL",
               store::toPgSchema(rest8) + R"SQL(
CREATE FUNCTION refuse_access_log_change() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  RAISE EXCEPTION 'access_log is append-only';
END $$;
CREATE TRIGGER access_log_no_change BEFORE UPDATE OR DELETE ON access_log
  FOR EACH ROW EXECUTE FUNCTION refuse_access_log_change();
CREATE TRIGGER access_log_no_truncate BEFORE TRUNCATE ON access_log
  FOR EACH STATEMENT EXECUTE FUNCTION refuse_access_log_change();
)SQL");
}

} // namespace sanvira::server::rest
