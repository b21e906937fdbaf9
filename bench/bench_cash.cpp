// The cash register with a clinic's years of income (20,000 entries): what the screen computes on
// every load and redraw — the month total over the whole list and the texts of the rows in view
// (rows are made only as they scroll into view) — and, for scale, the texts of every row.
#include "domain/Cash.h"

#include <QDate>
#include <QTest>

class BenchCash : public QObject {
    Q_OBJECT
    static constexpr int kEntries = 20000;
    static constexpr int kRowsInView = 15; // a tall window shows about a dozen rows
    JsonList income;
    const QString prefix = QStringLiteral("2025-03");

private Q_SLOTS:
    void initTestCase() {
        const char* methods[] = {"efectivo", "yape", "plin", "tarjeta", "transferencia"};
        QDate day(2025, 3, 31);
        for (int i = 0; i < kEntries; ++i) {
            Json r = Json::object();
            r["id"] = "0f3c2a9e-" + std::to_string(100000 + i);
            r["monto"] = 20.0 + (i % 37) * 7.5;
            r["fecha"] = day.addDays(-(i / 12)).toString(Qt::ISODate).toStdString();
            r["metodo"] = methods[i % 5];
            r["descripcion"] = "Consulta médica general " + std::to_string(i);
            if (i % 3 == 0)
                r["invoiceNumero"] = "B001-" + std::to_string(i);
            income.push_back(std::move(r));
        }
    }

    void monthTotalAndRowsInView() {
        double total = 0;
        QString last;
        QBENCHMARK {
            total = cash::monthTotal(income, prefix);
            for (int i = 0; i < kRowsInView; ++i)
                last = cash::IncomeRow::from(income[std::size_t(i)]).subtitle;
        }
        QVERIFY(total > 0);
        QVERIFY(!last.isEmpty());
    }

    void monthTotalOnly() {
        double total = 0;
        QBENCHMARK {
            total = cash::monthTotal(income, prefix);
        }
        QVERIFY(total > 0);
    }

    void everyRowText() {
        qsizetype chars = 0;
        QBENCHMARK {
            chars = 0;
            for (const Json& r : income)
                chars += cash::IncomeRow::from(r).subtitle.size();
        }
        QVERIFY(chars > 0);
    }
};

QTEST_GUILESS_MAIN(BenchCash)
#include "bench_cash.moc"
