/*
 * Fills the database with a demonstration clinic whose dates are reckoned from the moment of
 * seeding. The two sign-in accounts are ensured first on every call; the clinic, its team, places,
 * patients, agenda, records and income are then written through one connection, unless a clinic
 * with the demo slug is already there. Order matters in that step: members come before records,
 * which need the owner's id as author; patients come before agenda and records, which find them by
 * position in a vector; billing settings come before receipts. Constant tables hold the patients
 * and consultations, and the seeding functions turn them into rows.
 */
#include "seed/DemoSeed.h"
#include "rest/Billing.h"
#include "rest/Clock.h"
#include "rest/Ids.h"
#include "rest/Records.h"
#include "rest/Secrets.h"
#include "rest/Tenancy.h"
#include "seed/DemoAccounts.h"
#include "seed/DemoLogo.h"
#include "store/Database.h"

#include "store/Sql.h"

#include <QDate>
#include <QLoggingCategory>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

namespace sanvira::server::seed {

Q_LOGGING_CATEGORY(lcSeed, "sanvira.server.seed")

namespace {

using rest::records::NewAppointment;

// One patient as `insertPatient` takes it. The document number is text because leading zeros
// count: "09876543" would lose its first digit as an integer.
struct DemoPatient {
    const char* name;
    const char* documentType;
    const char* documentNumber;
    const char* phone;
};

// The position in this array identifies the patient for the rest of the seeding:
// `DemoRecord::patient`, `DemoSecondary::patient` and the vector built in `seedDemo` all count
// from 0 in this order. Add new patients at the end; one inserted in the middle would hand the
// consultations of those after it to a neighbour.
constexpr DemoPatient kPatients[] = {
    {"María Elena Quispe Huamán", "DNI", "45872136", "987654321"},
    {"José Luis Ramírez Torres", "DNI", "41235678", "912345678"},
    {"Ana Lucía Flores Castillo", "DNI", "70123456", "956789123"},
    {"Carlos Alberto Mendoza Rojas", "DNI", "09876543", "934567812"},
    {"Rosa María Chávez Paredes", "DNI", "10293847", "945612378"},
    {"Jorge Enrique Salazar Vega", "DNI", "43218765", "976543210"},
    {"Lucía Fernanda Gutiérrez Díaz", "DNI", "72345618", "923456781"},
    {"Pedro Pablo Huamán Ccori", "DNI", "46578912", "965432187"},
    {"Valentina Sofía Rivas Morales", "CE", "001234567", "998877665"},
    {"Miguel Ángel Torres Núñez", "DNI", "40987612", ""},
    {"Carmen Rosa Villanueva Prado", "DNI", "08765432", "987123456"},
    {"John Michael Smith", "PAS", "X1234567", "955667788"},
};

// One consultation. A legacy one is stored as records were written before the SOAP form: only
// `sintomas`, `diagnostico` and `tratamiento` beside the prescription, code and vitals.
struct DemoRecord {
    int patient;
    // Days before the seeding day. Together with `patient` it is also the key that `kSecondary`
    // matches, so the pair must be unique per consultation and changed in both tables at once.
    int daysAgo;
    const char* time;
    const char* history;
    const char* subjective;
    // Like `history`, kept only by the SOAP form. Findings of a legacy consultation have to go
    // into `subjective` instead, as the haemoglobin of patient 0 at 128 days does.
    const char* objective;
    const char* assessment;
    const char* plan;
    // One medicine per line, separated by a newline. Empty means that no medicine is listed, and
    // `recordContent` then stores the plan under `prescripcion`.
    const char* prescription;
    const char* instructions;
    const char* cie10;
    const char* cie10Description;
    double weightKg;
    double heightCm;
    const char* pressure;
    const char* fc;
    const char* fr;
    const char* temperature;
    const char* spo2;
    bool legacy = false;
};

// Every patient has a few consultations, newest first per patient; about a third in the older keys.
const DemoRecord kRecords[] = {
    // 0 María Elena Quispe Huamán
    {0, 2, "09:20", "Niega alergias.", "Dolor de garganta y congestión nasal desde hace 3 días; fiebre no cuantificada.",
     "Faringe congestiva sin exudado. Pulmones limpios.", "Resfriado común", "Hidratación y reposo relativo por 2 días.",
     "Paracetamol 500 mg VO cada 8 horas por 3 días\nLoratadina 10 mg VO cada 24 horas por 5 días",
     "Tomar abundante líquido. Volver si la fiebre dura más de 48 horas.", "J06.9",
     "Infección aguda de las vías respiratorias superiores, no especificada", 62, 158, "110/70", "88", "18", "37.8", "98"},
    {0, 63, "10:10", "Niega alergias.", "Odinofagia intensa y fiebre de 38,5 °C desde ayer.",
     "Amígdalas hipertróficas con exudado blanquecino. Adenopatías cervicales dolorosas.", "Faringoamigdalitis aguda",
     "Antibiótico por 10 días y analgesia.",
     "Amoxicilina 500 mg VO cada 8 horas por 10 días\nIbuprofeno 400 mg VO cada 8 horas por 3 días",
     "Completar el antibiótico aunque mejore. Líquidos tibios.", "J02.9", "Faringitis aguda, no especificada", 61, 158,
     "108/68", "96", "20", "38.5", "98"},
    {0, 128, "16:00", "", "Cansancio y mareos al levantarse; menstruaciones abundantes. Palidez; hemoglobina 10,2 g/dL.",
     "", "Anemia ferropénica",
     "Sulfato ferroso 300 mg VO cada 24 horas por 3 meses", "Sulfato ferroso 300 mg VO cada 24 horas por 3 meses",
     "Tomar el hierro con jugo de naranja, lejos de la leche y el té.", "D50.9",
     "Anemia por deficiencia de hierro sin otra especificación", 60, 158, "100/65", "90", "18", "36.5", "98", true},
    // 1 José Luis Ramírez Torres
    {1, 5, "10:05", "Hipertensión arterial diagnosticada hace 4 años. Padre hipertenso.",
     "Control de presión arterial. Cefalea occipital ocasional.", "PA elevada en dos tomas. Ruidos cardiacos rítmicos.",
     "Hipertensión esencial no controlada", "Ajuste de medicación y dieta hiposódica. Control en 2 semanas.",
     "Losartán 50 mg VO cada 12 horas\nAmlodipino 5 mg VO cada 24 horas", "Reducir la sal. Caminar 30 minutos al día.",
     "I10", "Hipertensión esencial (primaria)", 84, 170, "150/95", "76", "16", "36.6", "97"},
    {1, 41, "10:30", "Hipertensión arterial.", "Control mensual sin molestias.", "PA dentro de metas.",
     "Hipertensión esencial controlada", "Continuar tratamiento.", "Losartán 50 mg VO cada 12 horas",
     "Controlar la presión en casa dos veces por semana.", "I10", "Hipertensión esencial (primaria)", 85, 170,
     "128/82", "74", "16", "36.5", "98"},
    {1, 97, "09:00", "", "Cefalea y zumbido de oídos; presión de 160/100 en farmacia.", "",
     "Hipertensión arterial esencial, diagnóstico inicial",
     "Inicio de losartán; dieta sin sal; perfil lipídico y creatinina.", "Losartán 50 mg VO cada 24 horas",
     "Registrar la presión en casa cada mañana.", "I10", "Hipertensión esencial (primaria)", 87, 170, "162/100",
     "82", "16", "36.6", "97", true},
    // 2 Ana Lucía Flores Castillo
    {2, 12, "11:15", "Rinitis en la infancia.", "Estornudos, picor nasal y ojos llorosos por las mañanas.",
     "Cornetes pálidos y edematosos. Sin fiebre.", "Rinitis alérgica", "Antihistamínico y lavados nasales.",
     "Loratadina 10 mg VO cada 24 horas por 10 días\nCloruro de sodio 0,9 % lavado nasal cada 12 horas",
     "Ventilar el dormitorio y lavar la ropa de cama con agua caliente.", "J30.4", "Rinitis alérgica, no especificada",
     54, 162, "105/68", "72", "16", "36.4", "99"},
    {2, 76, "15:45", "", "Lesiones rojas con picazón en ambos antebrazos desde hace una semana.", "",
     "Dermatitis de contacto probable", "Hidrocortisona crema 1 % dos veces al día por 7 días",
     "Hidrocortisona crema 1 % en las lesiones cada 12 horas por 7 días", "Evitar detergentes fuertes; usar guantes.",
     "L30.9", "Dermatitis, no especificada", 53, 162, "100/70", "70", "16", "36.5", "99", true},
    // 3 Carlos Alberto Mendoza Rojas
    {3, 9, "11:40", "Diabetes tipo 2 desde 2019.", "Control de glucosa. Refiere sed frecuente.",
     "Glucosa capilar 182 mg/dL. Pies sin lesiones.", "Diabetes mellitus tipo 2 con control irregular",
     "Reforzar adherencia; hemoglobina glicosilada en 1 mes.", "Metformina 850 mg VO cada 12 horas con las comidas",
     "Evitar bebidas azucaradas. Revisar los pies cada día.", "E11.9",
     "Diabetes mellitus no insulinodependiente, sin mención de complicación", 91, 168, "130/85", "80", "17", "36.5", "98"},
    {3, 46, "12:00", "Diabetes tipo 2.", "Trae perfil lipídico: colesterol LDL 168 mg/dL.", "Sin xantomas. IMC elevado.",
     "Dislipidemia", "Estatina y dieta baja en grasas saturadas.", "Atorvastatina 20 mg VO cada noche",
     "Caminar 30 minutos al día; menos frituras.", "E78.5", "Hiperlipidemia, no especificada", 92, 168, "132/84",
     "78", "16", "36.6", "98"},
    {3, 104, "08:45", "", "Control de diabetes; glucosa en ayunas de 150 mg/dL.", "", "Diabetes mellitus tipo 2",
     "Metformina 850 mg cada 12 horas; dieta y ejercicio.", "Metformina 850 mg VO cada 12 horas",
     "Control de glucosa en ayunas una vez por semana.", "E11.9",
     "Diabetes mellitus no insulinodependiente, sin mención de complicación", 94, 168, "134/86", "80", "17", "36.5",
     "97", true},
    // 4 Rosa María Chávez Paredes
    {4, 14, "15:10", "", "Ardor epigástrico después de las comidas desde hace 2 semanas.",
     "Dolor a la palpación en epigastrio, sin signos de alarma.", "Gastritis aguda",
     "Dieta blanda y fraccionada; evitar AINES.", "Omeprazol 20 mg VO en ayunas por 14 días",
     "Evitar café, alcohol y comidas picantes.", "K29.7", "Gastritis, no especificada", 58, 155, "115/75", "72", "16",
     "36.4", "99"},
    {4, 71, "17:20", "", "Dolor de cabeza frontal al final del día, sin náuseas.", "", "Cefalea tensional",
     "Paracetamol según dolor; pausas y descanso visual.", "Paracetamol 500 mg VO cada 8 horas si hay dolor",
     "Dormir 7 a 8 horas. Volver si el dolor cambia o despierta por la noche.", "R51", "Cefalea", 57, 155, "118/76",
     "70", "16", "36.5", "99", true},
    // 5 Jorge Enrique Salazar Vega
    {5, 20, "16:30", "Trabajo de oficina.", "Dolor lumbar tras cargar peso hace 4 días.",
     "Contractura paravertebral lumbar. Lasègue negativo.", "Lumbago mecánico", "Calor local y pausas activas.",
     "Naproxeno 550 mg VO cada 12 horas por 5 días\nOrfenadrina 100 mg VO cada 12 horas por 5 días",
     "No cargar peso por una semana.", "M54.5", "Lumbago no especificado", 78, 175, "120/80", "70", "16", "36.5", "98"},
    {5, 86, "10:40", "", "Diarrea líquida 5 veces al día desde ayer, sin sangre; cólicos.", "",
     "Gastroenteritis aguda", "Sales de rehidratación oral y dieta blanda.",
     "Sales de rehidratación oral 1 sobre en 1 litro de agua, a libre demanda",
     "Volver si hay sangre en las heces o no tolera líquidos.", "A09",
     "Diarrea y gastroenteritis de presunto origen infeccioso", 77, 175, "112/72", "92", "18", "37.4", "98", true},
    // 6 Lucía Fernanda Gutiérrez Díaz
    {6, 27, "09:45", "", "Ardor al orinar y aumento de la frecuencia urinaria.", "Puño percusión lumbar negativa.",
     "Infección urinaria baja", "Urocultivo y tratamiento empírico.", "Nitrofurantoína 100 mg VO cada 6 horas por 7 días",
     "Tomar 2 litros de agua al día.", "N39.0", "Infección de vías urinarias, sitio no especificado", 55, 160, "105/70",
     "84", "18", "37.2", "98"},
    {6, 58, "11:30", "", "Ojo derecho rojo con secreción amarillenta al despertar.", "", "Conjuntivitis bacteriana",
     "Colirio antibiótico por 7 días.", "Tobramicina 0,3 % colirio 1 gota cada 6 horas por 7 días",
     "Lavarse las manos; no compartir toallas.", "H10.9", "Conjuntivitis, no especificada", 55, 160, "108/70", "76",
     "16", "36.6", "99", true},
    // 7 Pedro Pablo Huamán Ccori
    {7, 35, "12:15", "Asma desde la infancia.", "Sibilancias y tos nocturna en la última semana.",
     "Sibilantes espiratorios difusos.", "Asma parcialmente controlada", "Inhalador de rescate y control en 1 mes.",
     "Salbutamol 100 mcg 2 inhalaciones cada 6 horas si hay falta de aire\nBeclometasona 250 mcg 2 inhalaciones cada 12 horas",
     "Evitar el humo y el polvo.", "J45.9", "Asma, no especificada", 70, 172, "118/76", "92", "22", "36.7", "95"},
    {7, 93, "15:00", "", "Tos con flema blanquecina desde hace 10 días, sin fiebre.", "", "Bronquitis aguda",
     "Abundantes líquidos; mucolítico.", "Ambroxol 30 mg VO cada 8 horas por 7 días",
     "Volver si aparece fiebre o falta de aire.", "J20.9", "Bronquitis aguda, no especificada", 71, 172, "116/74",
     "84", "20", "36.8", "96", true},
    // 8 Valentina Sofía Rivas Morales
    {8, 6, "17:10", "Viajó a Cusco hace una semana.", "Diarrea y cólicos desde hace 2 días; náuseas.",
     "Abdomen blando, ruidos aumentados. Mucosas algo secas.", "Gastroenteritis aguda infecciosa",
     "Rehidratación oral y dieta blanda.",
     "Sales de rehidratación oral a libre demanda\nRacecadotrilo 100 mg VO cada 8 horas por 3 días",
     "Agua hervida o embotellada; volver si hay sangre o fiebre alta.", "A09",
     "Diarrea y gastroenteritis de presunto origen infeccioso", 58, 165, "102/66", "94", "18", "37.5", "98"},
    {8, 54, "09:30", "", "Malestar general, dolor muscular y fiebre de 38 °C por 2 días.", "", "Síndrome viral",
     "Reposo, hidratación y paracetamol.", "Paracetamol 500 mg VO cada 8 horas por 3 días",
     "Reposo en casa por 48 horas.", "B34.9", "Infección viral, no especificada", 57, 165, "104/68", "90", "18",
     "38.0", "98", true},
    // 9 Miguel Ángel Torres Núñez
    {9, 16, "08:50", "Fumador de 5 cigarrillos al día.", "Dolor de garganta y disfonía desde hace 3 días.",
     "Faringe eritematosa sin exudado.", "Faringitis aguda viral", "Analgesia, hidratación y reposo de la voz.",
     "Ibuprofeno 400 mg VO cada 8 horas por 3 días", "Dejar de fumar; gárgaras con agua tibia y sal.", "J02.9",
     "Faringitis aguda, no especificada", 80, 178, "124/80", "78", "16", "37.1", "98"},
    {9, 132, "09:15", "", "Chequeo preventivo para el trabajo.", "", "Persona sana en examen general",
     "Exámenes de rutina: hemograma, glucosa y perfil lipídico.", "",
     "Volver con los resultados.", "Z00.0", "Examen médico general", 79, 178, "122/78", "72", "16", "36.5", "99",
     true},
    // 10 Carmen Rosa Villanueva Prado
    {10, 18, "16:15", "Obesidad grado I.", "Control de presión; cefalea leve por las tardes.",
     "PA 145/92 en dos tomas.", "Hipertensión esencial", "Inicio de tratamiento y dieta hiposódica.",
     "Enalapril 10 mg VO cada 12 horas", "Reducir la sal y el pan; controlar la presión en casa.", "I10",
     "Hipertensión esencial (primaria)", 87, 157, "145/92", "80", "17", "36.6", "98"},
    {10, 50, "17:00", "", "Desea bajar de peso; cansancio al subir escaleras.", "Perímetro abdominal 102 cm.",
     "Obesidad grado I", "Plan de alimentación y actividad física progresiva.", "",
     "Consulta con nutrición. Caminar 150 minutos por semana.", "E66.9", "Obesidad, no especificada", 88, 157,
     "125/80", "78", "17", "36.6", "98"},
    {10, 112, "10:20", "", "Dolor en la parte baja de la espalda al agacharse.", "", "Lumbalgia mecánica",
     "Paracetamol y ejercicios de estiramiento.", "Paracetamol 500 mg VO cada 8 horas por 5 días",
     "Evitar cargar peso; estiramientos diarios.", "M54.5", "Lumbago no especificado", 89, 157, "128/82", "76", "16",
     "36.5", "98", true},
    // 11 John Michael Smith
    {11, 3, "12:30", "Turista; sin enfermedades previas.", "Diarrea y cólicos después de comer en la calle.",
     "Abdomen blando, doloroso difuso. Buen estado general.", "Diarrea del viajero",
     "Hidratación oral y dieta blanda.", "Sales de rehidratación oral a libre demanda",
     "Beber solo agua embotellada. Volver si hay fiebre o sangre.", "A09",
     "Diarrea y gastroenteritis de presunto origen infeccioso", 82, 183, "118/76", "88", "17", "37.3", "98"},
    {11, 39, "11:50", "", "Congestión nasal y tos seca desde hace 2 días.", "", "Resfriado común",
     "Paracetamol y descongestionante.",
     "Paracetamol 500 mg VO cada 8 horas por 3 días\nCloruro de sodio 0,9 % gotas nasales cada 8 horas",
     "Reposo y líquidos.", "J06.9", "Infección aguda de las vías respiratorias superiores, no especificada", 81, 183,
     "116/74", "84", "18", "37.4", "98", true},
};

// Secondary diagnoses of a few consultations, by patient and day: a diabetic's dyslipidaemia
// and a hypertensive's obesity, coded as the catalogue writes them.
struct DemoSecondary {
    // With `daysAgo`, this must point at a SOAP row of `kRecords`. A pair that matches no row has
    // no effect, and neither has one that matches a legacy row, because only the SOAP branch calls
    // `secondaryOf`.
    int patient;
    int daysAgo;
    const char* code;
    const char* description;
};
const DemoSecondary kSecondary[] = {
    {3, 9, "E78.5", "Hiperlipidemia no especificada"},
    {10, 18, "E66.9", "Obesidad, no especificada"},
};

// Collects the table rows whose patient and day both match, in table order, so a consultation may
// have several. Patient 3 at 9 days gets one entry, E78.5; the same patient at 46 days gets an
// empty array, which the caller leaves out of the record.
Json secondaryOf(const DemoRecord& r) {
    Json list = Json::array();
    for (const DemoSecondary& d : kSecondary)
        if (d.patient == r.patient && d.daysAgo == r.daysAgo)
            list.push_back(Json{{"codigo", d.code}, {"descripcion", d.description}});
    return list;
}

// Builds the JSON kept in the `content` column. The vitals are the same in both shapes; after them
// the `legacy` flag picks the key set, and the legacy branch returns early without the SOAP keys.
// Texts of a row must not be null, since each one used becomes a JSON string straight from its
// pointer.
Json recordContent(const DemoRecord& r) {
    Json vitals = Json::object();
    vitals["pesoKg"] = QString::number(r.weightKg).toStdString();
    vitals["tallaCm"] = QString::number(r.heightCm).toStdString();
    const double h = r.heightCm / 100.0;
    // Body mass index to one decimal: multiplied by 10, rounded, divided again. For 62 kg and 158
    // cm, 62 / 2.4964 is 24.836, which becomes 248 and then 24.8. The height is a divisor, so it
    // must not be zero.
    vitals["imc"] = std::round(r.weightKg / (h * h) * 10.0) / 10.0;
    vitals["presionArterial"] = r.pressure;
    vitals["fc"] = r.fc;
    vitals["fr"] = r.fr;
    vitals["temperatura"] = r.temperature;
    vitals["spo2"] = r.spo2;
    Json c = Json::object();
    if (r.legacy) {
        c["sintomas"] = r.subjective;
        c["diagnostico"] = r.assessment;
        c["tratamiento"] = r.plan;
        // The test looks at the first character, so "" counts as empty. Patient 9 at 132 days has
        // no medicine, and the plan with its routine tests is stored here in its place.
        c["prescripcion"] = *r.prescription ? r.prescription : r.plan;
        c["indicaciones"] = r.instructions;
        c["cie10"] = r.cie10;
        c["cie10Descripcion"] = r.cie10Description;
        c["vitals"] = std::move(vitals);
        return c;
    }
    c["templateType"] = "soap";
    c["antecedentes"] = r.history;
    c["subjetivo"] = r.subjective;
    c["objetivo"] = r.objective;
    c["analisis"] = r.assessment;
    c["plan"] = r.plan;
    // The older keys repeat the same texts, so code that looks only for `sintomas`, `diagnostico`
    // and `tratamiento` finds them in both shapes. A change to `subjetivo`, `analisis` or `plan`
    // has to be made to its twin here too.
    c["sintomas"] = r.subjective;
    c["diagnostico"] = r.assessment;
    c["tratamiento"] = r.plan;
    c["prescripcion"] = *r.prescription ? r.prescription : r.plan;
    c["indicaciones"] = r.instructions;
    c["cie10"] = r.cie10;
    c["cie10Descripcion"] = r.cie10Description;
    if (Json secondary = secondaryOf(r); !secondary.empty())
        c["cie10Secundarios"] = std::move(secondary);
    c["vitals"] = std::move(vitals);
    return c;
}

std::string day(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")).toStdString(); }

// Adds one team row with a fresh id. The id is not returned, so `seedDemo` reads the owner's back
// by role. Only `signature` may be null; `specialty` and `cmp` are given as empty text when there
// is nothing to store.
void addMember(store::Connection& db, const std::string& clinicId, const char* email, const char* role,
               const char* name, const char* specialty, const char* cmp, const char* signature) {
    store::Statement ins(db, "INSERT INTO members(id, clinic_id, email, role, nombre, especialidad, cmp, firma_medico, "
                              "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
    ins.bind(1, rest::newId());
    ins.bind(2, clinicId);
    ins.bind(3, email);
    ins.bind(4, role);
    ins.bind(5, name);
    ins.bind(6, specialty);
    ins.bind(7, cmp);
    // Binding the index alone leaves `firma_medico` NULL, which keeps a member without a signature
    // distinct from one whose signature is an empty text.
    if (signature)
        ins.bind(8, signature);
    else
        ins.bind(8);
    ins.bind(9, static_cast<std::int64_t>(rest::clock::epochSeconds()));
    ins.exec();
}

// `at` comes from the caller and not from the clock, so two places added within the same second
// can still have distinct `created_at` values. Nothing here keeps `is_default` unique: the caller
// must pass true for just one place of a clinic.
void addLocation(store::Connection& db, const std::string& clinicId, const char* name, const char* address,
                 bool isDefault, std::int64_t at) {
    store::Statement ins(db, "INSERT INTO locations(id, clinic_id, nombre, direccion, is_default, created_at) "
                              "VALUES (?, ?, ?, ?, ?, ?)");
    ins.bind(1, rest::newId());
    ins.bind(2, clinicId);
    ins.bind(3, name);
    ins.bind(4, address);
    ins.bind(5, isDefault ? 1 : 0);
    ins.bind(6, at);
    ins.exec();
}

// Writes one income row and returns its new id, which `seedMoney` keeps for the incomes that get a
// receipt. `date` is the day the money is booked to and may lie in the past, while both timestamps
// are the moment of seeding.
std::string addIncome(store::Connection& db, const std::string& clinicId, double amount, const QDate& date,
                      const char* method, const char* description) {
    const std::string id = rest::newId();
    const auto now = static_cast<std::int64_t>(rest::clock::epochSeconds());
    store::Statement ins(db, "INSERT INTO income(id, clinic_id, monto, fecha, metodo, descripcion, created_at, updated_at) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    ins.bind(1, id);
    ins.bind(2, clinicId);
    ins.bind(3, amount);
    ins.bind(4, day(date));
    ins.bind(5, method);
    ins.bind(6, description);
    ins.bind(7, now);
    ins.bind(8, now);
    ins.exec();
    return id;
}

// This week's agenda (Monday to Saturday) plus today and tomorrow whatever the weekday, so the
// demo always has a day in progress and reminders due. Every status shows this week: the days gone
// are attended, missed or cancelled; today has its morning done, one patient in the consulting
// room and the next in the waiting room; the days to come are pending or confirmed, one cancelled.
void seedAppointments(store::Connection& db, const std::string& clinicId, const std::vector<Json>& patients) {
    const QDateTime now = rest::clock::now();
    const QDate today = now.date();
    // Two digits each for hours and minutes, so comparing the texts compares the times. The tables
    // below need the same form: "9:20" would sort after "17:00".
    const QString nowTime = now.time().toString(QStringLiteral("HH:mm"));
    std::vector<QDate> days;
    // Qt numbers weekdays from 1 for Monday to 7 for Sunday. On a Wednesday this steps back 2
    // days; on a Sunday it steps back 6, so the week shown is the one just ending.
    const QDate monday = today.addDays(1 - today.dayOfWeek());
    for (int i = 0; i < 6; ++i)
        days.push_back(monday.addDays(i));
    // Adds only the days the week lacks: on a Saturday the Sunday after, on a Sunday both today
    // and the next Monday, otherwise nothing. Without the search, today's agenda would be inserted
    // twice on a weekday.
    for (const QDate& d : {today, today.addDays(1)})
        if (std::find(days.begin(), days.end(), d) == days.end())
            days.push_back(d);

    // Must stay in ascending order: the search for `current` keeps the last entry that has begun,
    // and the waiting-room patient is the first one after now.
    static const char* kToday[] = {"08:00", "08:40", "09:20", "10:00", "11:00", "12:00", "15:30", "17:00"};
    static const char* kTimes[] = {"09:00", "10:30", "11:30", "15:00", "16:30", "17:30"};
    static const char* kReasons[] = {"Control de presión arterial", "Dolor de garganta", "Control de diabetes",
                                     "Chequeo general",            "Dolor lumbar",      "Resultados de laboratorio",
                                     "Control prenatal",           "Vacunación",        "Consulta por alergia"};
    static const char* kGone[] = {"completada", "completada", "no_asistio", "completada", "cancelada"};
    // The last time of today that has begun: that patient is being seen, if it began in the last 90 minutes.
    QString current;
    for (const char* t : kToday)
        if (QString::fromLatin1(t) <= nowTime)
            current = QString::fromLatin1(t);
    // At 13:20 the last start is 12:00, 80 minutes ago, and that patient is still being seen. At
    // 14:00 it is 120 minutes ago, so `current` is emptied, matches no appointment, and the 12:00
    // visit is counted among those gone.
    if (!current.isEmpty() && QTime::fromString(current, QStringLiteral("HH:mm")).secsTo(now.time()) > 90 * 60)
        current.clear();

    // `n` counts every appointment and drives times, patients, reasons and reminders. `gone` and
    // `toCome` advance only in their own branches, so other statuses do not disturb their cycles.
    // None of them restarts with a new day.
    int n = 0, gone = 0, toCome = 0;
    bool waiting = false;
    for (const QDate& d : days) {
        // Today gets the whole of `kToday`, a Saturday that is not today gets two times, and other
        // days get three. `n` stands still while they are picked: n = 0 takes entries 0, 2 and 4
        // (09:00, 11:30, 16:30), n = 3 takes 3, 5 and 1 (15:00, 17:30, 10:30). The times of a day
        // are therefore not always in order.
        std::vector<const char*> times;
        if (d == today)
            times.assign(std::begin(kToday), std::end(kToday));
        else
            for (int k = 0; k < (d.dayOfWeek() == 6 ? 2 : 3); ++k)
                times.push_back(kTimes[(k * 2 + n) % 6]); // three distinct times, shifting day by day
        for (const char* time : times) {
            // 5 and the 12 patients share no factor, so twelve appointments in a row have twelve
            // different patients: n = 0, 1, 2, 3 gives 3, 8, 1, 6. With 10 patients it would only
            // alternate between 3 and 8. The vector must not be empty, as its size is the divisor.
            const Json& p = patients[static_cast<std::size_t>((n * 5 + 3) % patients.size())];
            const QString t = QString::fromLatin1(time);
            const bool past = d < today || (d == today && t < nowTime);
            std::string status;
            // Has to come before the test for `past`: a patient being seen has usually started
            // some minutes ago and would otherwise be marked as gone.
            if (d == today && t == current) {
                status = "en_consulta";
            } else if (past) {
                status = kGone[gone++ % 5];
            } else if (d == today && !waiting) {
                // Taken once, by the first of today's appointments still to start. It does not
                // advance `toCome`, so the cycle below begins with the one after it.
                status = "en_sala";
                waiting = true;
            } else {
                // Of the appointments to come, the second is one a patient called off.
                status = toCome == 1 ? "cancelada" : (toCome % 3 == 0 ? "confirmada" : "pendiente");
                // Counted after the choice, so the run from 0 is confirmed, cancelled, pending,
                // confirmed, pending, pending, and from then on one in three is confirmed.
                ++toCome;
            }
            NewAppointment a;
            // These three must be strings in the JSON from `findPatient`, because
            // `get<std::string>` throws on a null. Patient 9 has no phone and needs `telefono` to
            // come back as an empty text.
            a.patientId = p["id"].get<std::string>();
            a.patientName = p["nombre"].get<std::string>();
            a.patientPhone = p["telefono"].get<std::string>();
            a.date = day(d);
            a.time = time;
            a.reason = kReasons[n % 9];
            a.status = status;
            const Json created = rest::records::insertAppointment(db, clinicId, a);
            // Some of today's reminders already went out; tomorrow's are all still due.
            if (past || (d == today && n % 2 == 0)) {
                // `past` is computed apart from the status, so it also holds for the patient in
                // the consulting room once the starting minute is over. The stamp is the moment of
                // seeding, even for days gone by.
                store::Statement up(db, "UPDATE appointments SET reminder_sent_at = ? WHERE clinic_id = ? AND id = ?");
                up.bind(1, static_cast<std::int64_t>(rest::clock::epochSeconds()));
                up.bind(2, clinicId);
                up.bind(3, created["id"].get<std::string>());
                up.exec();
            }
            ++n;
        }
    }
}

// Stores each row of `kRecords` as a consultation of its patient, all under one author. `patients`
// has to be in the order of `kPatients` and cover every index used, because a row knows its
// patient only by position.
void seedRecords(store::Connection& db, const std::string& clinicId, const std::vector<Json>& patients,
                 const std::string& authorId) {
    const QDateTime now = rest::clock::now();
    for (const DemoRecord& r : kRecords) {
        const QDate d = now.date().addDays(-r.daysAgo);
        const std::string date = day(d) + "T" + r.time + ":00";
        store::Statement ins(db, "INSERT INTO clinical_records(id, clinic_id, patient_id, fecha, content, "
                                  "author_member_id, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        // The creation time goes back by the same number of days, at 86400 seconds each: 2 days
        // are 172,800 seconds. It keeps the time of day of the seeding and does not follow the
        // hour in `fecha`.
        const auto at = static_cast<std::int64_t>(rest::clock::epochSeconds() - r.daysAgo * 86400LL);
        ins.bind(1, rest::newId());
        ins.bind(2, clinicId);
        ins.bind(3, patients[static_cast<std::size_t>(r.patient)]["id"].get<std::string>());
        ins.bind(4, date);
        ins.bind(5, recordContent(r).dump());
        ins.bind(6, authorId);
        ins.bind(7, at);
        ins.bind(8, at);
        ins.exec();
    }
}

// Books income for this month and the last, sets up billing and issues three receipts. The
// receipts carry ids of incomes already inserted, and the settings with the series B001 and F001
// are saved before the first receipt is issued, so these steps cannot be swapped.
void seedMoney(store::Connection& db, const rest::Secrets& secrets, const std::string& clinicId) {
    const QDate today = rest::clock::now().date();
    const QDate monthStart(today.year(), today.month(), 1);
    // A day of this month, held back to today when it has not come yet, so no income lies in the
    // future. On the 4th, day 3 stays the 3rd while days 5 to 12 all become the 4th; on the 1st
    // everything falls on that day.
    auto thisMonth = [&](int dayOfMonth) {
        const QDate d = monthStart.addDays(dayOfMonth - 1);
        return d > today ? today : d;
    };
    // Read by position further down: 0 is the income of 120, 1 that of 150, 2 that of 350. Pushing
    // another id between them would tie receipts to the wrong income.
    std::vector<std::string> forReceipts;
    forReceipts.push_back(addIncome(db, clinicId, 120, thisMonth(1), "efectivo", "Consulta médica general"));
    forReceipts.push_back(addIncome(db, clinicId, 150, thisMonth(2), "yape", "Consulta y control de presión"));
    addIncome(db, clinicId, 80, thisMonth(3), "plin", "Control de glucosa");
    forReceipts.push_back(addIncome(db, clinicId, 350, thisMonth(5), "transferencia", "Chequeo preventivo empresarial"));
    addIncome(db, clinicId, 120, thisMonth(6), "tarjeta", "Consulta médica general");
    addIncome(db, clinicId, 45.5, thisMonth(8), "efectivo", "Nebulización");
    addIncome(db, clinicId, 200, thisMonth(10), "yape", "Consulta y electrocardiograma");
    addIncome(db, clinicId, 120, thisMonth(12), "efectivo", "Consulta médica general");

    // First day of last month; `addMonths` also crosses the year, from January to December. An
    // offset of 2 is the 3rd, and the largest, 26, is the 27th, which every month has, so nothing
    // spills into the current month.
    const QDate last = monthStart.addMonths(-1);
    addIncome(db, clinicId, 120, last.addDays(2), "efectivo", "Consulta médica general");
    addIncome(db, clinicId, 150, last.addDays(6), "tarjeta", "Consulta y control de presión");
    addIncome(db, clinicId, 90, last.addDays(11), "yape", "Curación");
    addIncome(db, clinicId, 300, last.addDays(15), "transferencia", "Certificado médico y chequeo");
    addIncome(db, clinicId, 120, last.addDays(20), "plin", "Consulta médica general");
    addIncome(db, clinicId, 60, last.addDays(26), "efectivo", "Inyectable");

    Json config{{"ruc", "20601234567"},
                {"razonSocial", "CLÍNICA SOL S.A.C."},
                {"nombreComercial", "Clínica Sol"},
                {"direccion", "Av. José Larco 345, Miraflores, Lima"},
                {"ubigeo", "150122"},
                {"environment", "beta"},
                {"solUser", "SOLDEMO1"},
                {"solPass", "SolDemo2026"},
                {"series", Json{{"boleta", "B001"}, {"factura", "F001"}}},
                {"provision", true}};
    rest::saveBillingConfig(db, secrets, clinicId, config);

    // `monto` and `descripcion` repeat by hand the income behind `incomeId`, so a change above
    // must be made here too. `patientId` is null in all three: the first two clients have the
    // names and numbers of patients, but their receipts carry no link to them. The third has
    // another `tipoDoc` and a client with an 11-digit number, the length of a RUC.
    const Json receipts[] = {
        Json{{"tipoDoc", "03"}, {"monto", 120.0}, {"descripcion", "Consulta médica general"}, {"incomeId", forReceipts[0]},
             {"patientId", nullptr}, {"cliente", Json{{"tipoDoc", "1"}, {"numDoc", "45872136"}, {"rznSocial", "María Elena Quispe Huamán"}}}},
        Json{{"tipoDoc", "03"}, {"monto", 150.0}, {"descripcion", "Consulta y control de presión"}, {"incomeId", forReceipts[1]},
             {"patientId", nullptr}, {"cliente", Json{{"tipoDoc", "1"}, {"numDoc", "41235678"}, {"rznSocial", "José Luis Ramírez Torres"}}}},
        Json{{"tipoDoc", "01"}, {"monto", 350.0}, {"descripcion", "Chequeo preventivo empresarial"}, {"incomeId", forReceipts[2]},
             {"patientId", nullptr}, {"cliente", Json{{"tipoDoc", "6"}, {"numDoc", "20512345678"}, {"rznSocial", "INVERSIONES MÉDICAS ANDINAS S.A.C."}}}},
    };
    for (const Json& r : receipts)
        rest::issueInvoice(db, clinicId, r);
}

} // namespace

void seedDemo(ServerContext& ctx, const rest::Secrets& secrets) {
    // Accounts first, each in its own transaction of the identity emulator.
    const bool owner = ensureAccount(ctx, kDemoOwnerEmail, kDemoPassword);
    // Both accounts are tried before either result is looked at, so a failure of the first does
    // not skip the second. A failure is only logged, and the clinic is seeded all the same.
    const bool reception = ensureAccount(ctx, kDemoReceptionEmail, kDemoPassword);
    if (!owner || !reception)
        qCWarning(lcSeed) << "demo: the demo accounts could not be created";

    // The slug decides whether anything is written: if a clinic has it, the callback answers false
    // at once. Changes made to the demo clinic therefore survive another start, and new rows in
    // the tables above do not reach a database that was already seeded.
    const bool created = ctx.db->write([&](store::Connection& db) {
        if (rest::records::findClinicBySlug(db, kDemoSlug))
            return false;
        const std::string clinicId = rest::createClinic(db, "Clínica Sol", "contacto@clinicasol.pe", kDemoSlug);
        // Sets what `createClinic` is not given. The booking hours span the demo agenda, whose
        // earliest start is 08:00 and latest 17:30; times added to the agenda tables should stay
        // within them.
        store::Statement brand(db, "UPDATE clinics SET tagline = ?, logo_data = ?, booking_start = '08:00', "
                                    "booking_end = '18:00', online_booking = 1 WHERE id = ?");
        brand.bind(1, "Medicina integral en Miraflores");
        brand.bind(2, kDemoLogoDataUri);
        brand.bind(3, clinicId);
        brand.exec();

        // The team joins on first sign-in, matched by e-mail.
        addMember(db, clinicId, kDemoOwnerEmail, "owner", "Dra. Lucía Mendoza Quispe", "Medicina general", "045872",
                  "Dra. Lucía Mendoza Q.");
        addMember(db, clinicId, kDemoReceptionEmail, "recepcion", "Rosa Huamán Ríos", "", "", nullptr);
        // A team row only: `seedDemo` ensures accounts for the owner and reception, not for this
        // doctor, who is there to give the clinic a second physician.
        addMember(db, clinicId, "carlos.paredes@sanvira.pe", "medico", "Dr. Carlos Paredes Soto", "Pediatría", "061234",
                  nullptr);
        // Needs the owner's row added above, since the first result is read directly. The query
        // has no order, so with a second owner in the clinic the author of the records would no
        // longer be determined.
        store::Statement ownerId(db, "SELECT id FROM members WHERE clinic_id = ? AND role = 'owner'");
        ownerId.bind(1, clinicId);
        ownerId.executeStep();
        const std::string authorId = ownerId.getColumn(0).getString();

        const auto at = static_cast<std::int64_t>(rest::clock::epochSeconds());
        addLocation(db, clinicId, "Sede Miraflores", "Av. José Larco 345, Miraflores, Lima", true, at);
        addLocation(db, clinicId, "Sede San Isidro", "Calle Las Begonias 475, San Isidro, Lima", false, at + 1);

        std::vector<Json> patients;
        // Inserts in table order and reads each patient back, because the agenda needs the stored
        // JSON with its id, name and phone. The vector ends up parallel to `kPatients`, as
        // `seedRecords` requires.
        for (const DemoPatient& p : kPatients) {
            const std::string id =
                rest::records::insertPatient(db, clinicId, p.name, p.documentType, p.documentNumber, p.phone);
            patients.push_back(*rest::records::findPatient(db, clinicId, id));
        }
        seedAppointments(db, clinicId, patients);
        seedRecords(db, clinicId, patients, authorId);
        seedMoney(db, secrets, clinicId);
        return true;
    });

    // `quiet` silences these closing messages but not the account warning above. They are printed
    // whether or not the clinic was created in this call, so the address is shown on later starts
    // too.
    if (!ctx.options.quiet) {
        // The demo password is public (the README prints it); no other credential is ever logged.
        qCInfo(lcSeed).noquote() << (created ? "demo: seeded" : "demo: already seeded") << "\"Clínica Sol\" at"
                                 << QString::fromStdString(ctx.publicUrl() + "/reservar/" + kDemoSlug);
        qCInfo(lcSeed).noquote() << "demo: owner" << kDemoOwnerEmail << "password" << kDemoPassword;
        qCInfo(lcSeed).noquote() << "demo: reception" << kDemoReceptionEmail << "password" << kDemoPassword;
    }
}

} // namespace sanvira::server::seed
