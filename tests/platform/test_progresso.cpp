#include "UProg.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <QTimer>

class TestProgresso : public QObject {
    Q_OBJECT

private slots:
    void janela() {
        TF_Prog f;
        QCOMPARE(f.windowTitle(), QStringLiteral("Progresso"));
        QCOMPARE(f.findChild<QLabel*>(QStringLiteral("lb_Evento")), f.lb_Evento);
        QCOMPARE(f.findChild<QProgressBar*>(QStringLiteral("Gauge")), f.Gauge);
        QCOMPARE(f.lb_Evento->text(), QStringLiteral("Progresso..."));
        QVERIFY(!(f.windowFlags() & Qt::WindowCloseButtonHint));
    }

    // Each step adds one, whatever the value passed, and lets pending events run,
    // so the window keeps painting and answering during long work.
    void avanca() {
        TF_Prog f;
        f.Gauge->setValue(0);
        f.show();
        f.Gauge->setMaximum(48);
        f.lb_Evento->setText(QStringLiteral("Reindexando..."));
        int eventos = 0;
        for (int i = 0; i < 48; ++i) {
            QTimer::singleShot(0, &f, [&eventos] { ++eventos; });
            f.AvancaProgresso(1000 + i);
            QCOMPARE(eventos, i + 1);
        }
        QCOMPARE(f.Gauge->value(), 48);
        QCOMPARE(f.Gauge->maximum(), 48);
    }
};

QTEST_MAIN(TestProgresso)
#include "test_progresso.moc"
