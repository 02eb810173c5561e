#include "AbreTrava.h"
#include "Dataset.h"
#include "Erros.h"
#include "FieldBinder.h"
#include "MaskedEdit.h"
#include "MensagensRoteiro.h"
#include "RecordNavigator.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

// A small registry window: edits, a memo, a lookup combo and a radio group bound to
// one row, with a navigator.
struct Janela {
    Dataset ds;
    Dataset municipios;
    QWidget w;
    MaskedEdit* me_Inscricao = new MaskedEdit(&w);
    QLineEdit* ed_Nome = new QLineEdit(&w);
    QLineEdit* ed_Valor = new QLineEdit(&w);
    QPlainTextEdit* mm_Obs = new QPlainTextEdit(&w);
    QComboBox* cb_Municipio = new QComboBox(&w);
    QButtonGroup grupo;
    RecordNavigator* nav = new RecordNavigator(&w);
    FieldBinder binder;
    int validacoes = 0;

    Janela() {
        municipios.setMemory();
        municipios.addField({QStringLiteral("CDMUNICIP"), ColumnType::Text, 5});
        municipios.addField({QStringLiteral("NMMUNICIP"), ColumnType::Text, 50});
        municipios.addField({QStringLiteral("CDUF"), ColumnType::Text, 2});
        municipios.createDataSet();
        for (const auto& [cd, nm] : {std::pair{"00101", "Afonso"}, std::pair{"00202", "Barra"}}) {
            municipios.append();
            municipios.field(QStringLiteral("CDMUNICIP")).setValue(QString::fromLatin1(cd));
            municipios.field(QStringLiteral("NMMUNICIP")).setValue(QString::fromLatin1(nm));
            municipios.field(QStringLiteral("CDUF")).setValue(QStringLiteral("OV"));
            municipios.post();
        }

        ds.setMemory();
        FieldDef insc(QStringLiteral("NRINSCEST"), ColumnType::Text, 12);
        insc.editMask = QStringLiteral("999.999.99-9;1;_");
        ds.addField(insc);
        ds.addField({QStringLiteral("DSRAZAOSOC"), ColumnType::Text, 20});
        FieldDef valor(QStringLiteral("VLUFIR"), ColumnType::Amount);
        valor.displayFormat = QStringLiteral("#,##0.00");
        valor.editFormat = QStringLiteral("0.00");
        valor.onValidate = [this](Field& f) {
            ++validacoes;
            if (f.asFloat() > 1000)
                throw ErroRegra(QStringLiteral("O valor digitado não pode exceder 1000!"));
        };
        ds.addField(valor);
        ds.addField({QStringLiteral("DSOBS"), ColumnType::Memo});
        ds.addField({QStringLiteral("CDMUNICIP"), ColumnType::Text, 5});
        ds.addField({QStringLiteral("TPMRESC"), ColumnType::Text, 1});
        ds.createDataSet();
        ds.append();
        ds.field(QStringLiteral("DSRAZAOSOC")).setValue(QStringLiteral("Primeira"));
        ds.field(QStringLiteral("VLUFIR")).setValue(1234.5 / 2);
        ds.post();
        ds.append();
        ds.field(QStringLiteral("DSRAZAOSOC")).setValue(QStringLiteral("Segunda"));
        ds.post();
        ds.first();

        me_Inscricao->setObjectName(QStringLiteral("me_Inscricao"));
        ed_Nome->setObjectName(QStringLiteral("ed_Nome"));
        ed_Valor->setObjectName(QStringLiteral("ed_Valor"));
        mm_Obs->setObjectName(QStringLiteral("mm_Obs"));
        cb_Municipio->setObjectName(QStringLiteral("cb_Municipio"));
        auto* layout = new QVBoxLayout(&w);
        for (QWidget* c :
             std::initializer_list<QWidget*>{me_Inscricao, ed_Nome, ed_Valor, mm_Obs, cb_Municipio, nav})
            layout->addWidget(c);
        int id = 0;
        for (const char* t : {"Não Declarante", "Posto de Combustível", "TRR"}) {
            auto* rb = new QRadioButton(QString::fromUtf8(t), &w);
            layout->addWidget(rb);
            grupo.addButton(rb, id++);
        }
        binder.bind(me_Inscricao, ds, QStringLiteral("NRINSCEST"));
        binder.bind(ed_Nome, ds, QStringLiteral("DSRAZAOSOC"));
        binder.bind(ed_Valor, ds, QStringLiteral("VLUFIR"));
        binder.bind(mm_Obs, ds, QStringLiteral("DSOBS"));
        binder.bindLookup(cb_Municipio, ds, QStringLiteral("CDMUNICIP"), municipios,
                          QStringLiteral("CDMUNICIP"), QStringLiteral("NMMUNICIP;CDUF"));
        binder.bind(&grupo, ds, QStringLiteral("TPMRESC"),
                    {QStringLiteral("N"), QStringLiteral("P"), QStringLiteral("T")});
        nav->setDataset(&ds);
        w.show();
        w.activateWindow();
    }
    void foca(QWidget* c) {
        c->setFocus();
        QTRY_VERIFY(c->hasFocus());
    }
    void clica(const char* nome) {
        QToolButton* b = nav->findChild<QToolButton*>(QString::fromLatin1(nome));
        QVERIFY(b && b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
    }
};

namespace {
// Stands in for a real message box: showing it takes the focus, as a modal box does.
class MensagensQueTiramFoco : public Mensagens {
public:
    QWidget* alvo = nullptr;
    QStringList textos;

protected:
    void exibe(const QString& texto, const QString&, Icone) override {
        textos << texto;
        if (alvo) {
            alvo->setFocus();
            QApplication::processEvents();
        }
    }
    Resposta questiona(const QString& texto, const QString&, Botoes, Icone) override {
        textos << texto;
        return Resposta::Nao;
    }
};
} // namespace

class TestVinculo : public QObject {
    Q_OBJECT

private slots:
    void mostraOCampo() {
        Janela j;
        QCOMPARE(j.ed_Nome->text(), QStringLiteral("Primeira"));
        QCOMPARE(j.ed_Valor->text(), QStringLiteral("617,25")); // display format
        QCOMPARE(j.me_Inscricao->textoMascara(), QStringLiteral("   .   .  - "));
        j.foca(j.ed_Valor);
        QCOMPARE(j.ed_Valor->text(),
                 QStringLiteral("617.25").replace(QLatin1Char('.'), QLatin1Char(','))); // edit format
        j.clica("nbNext");
        QCOMPARE(j.ed_Nome->text(), QStringLiteral("Segunda"));
        QCOMPARE(j.ed_Valor->text(), QString());
        QCOMPARE(j.ds.state(), Dataset::State::Browse);
    }

    // The first keystroke enters edit; leaving the edit writes the field; the
    // navigator's "Gravar" posts it.
    void digitaESai() {
        RoteiroInstalado roteiro;
        Janela j;
        j.foca(j.ed_Nome);
        QCOMPARE(j.ds.state(), Dataset::State::Browse);
        QTest::keyClick(j.ed_Nome, Qt::Key_End);
        QCOMPARE(j.ds.state(), Dataset::State::Browse); // moving the cursor changes nothing
        QTest::keyClicks(j.ed_Nome, QStringLiteral(" Ltda"));
        QCOMPARE(j.ds.state(), Dataset::State::Edit);
        QCOMPARE(j.ds.field(QStringLiteral("DSRAZAOSOC")).asString(), QStringLiteral("Primeira"));
        j.foca(j.me_Inscricao);
        QCOMPARE(j.ds.field(QStringLiteral("DSRAZAOSOC")).asString(), QStringLiteral("Primeira Ltda"));

        // A masked edit stores its text with the literals, as its mask says.
        j.me_Inscricao->setCursorPosition(0);
        QTest::keyClicks(j.me_Inscricao, QStringLiteral("080000000"));
        j.foca(j.ed_Valor);
        QCOMPARE(j.ds.field(QStringLiteral("NRINSCEST")).asString(), QStringLiteral("080.000.00-0"));

        j.clica("nbPost");
        QCOMPARE(j.ds.state(), Dataset::State::Browse);
        QCOMPARE(j.ds.displayTextAt(0, j.ds.fieldIndex(QStringLiteral("DSRAZAOSOC"))),
                 QStringLiteral("Primeira Ltda"));
        QVERIFY(roteiro->exibidas().isEmpty());

        // A digit typed in the middle of a stored registration lands where it is typed.
        j.foca(j.me_Inscricao);
        j.me_Inscricao->setCursorPosition(4);
        QTest::keyClicks(j.me_Inscricao, QStringLiteral("7"));
        QCOMPARE(j.ds.state(), Dataset::State::Edit);
        QCOMPARE(j.me_Inscricao->textoMascara(), QStringLiteral("080.700.00-0"));
    }

    // Gravar with the text still in the edit writes it first.
    void gravarEscreveOPendente() {
        RoteiroInstalado roteiro;
        Janela j;
        j.foca(j.ed_Nome);
        QTest::keyClick(j.ed_Nome, Qt::Key_End);
        QTest::keyClicks(j.ed_Nome, QStringLiteral("X"));
        j.clica("nbPost");
        QCOMPARE(j.ds.state(), Dataset::State::Browse);
        QCOMPARE(j.ds.field(QStringLiteral("DSRAZAOSOC")).asString(), QStringLiteral("PrimeiraX"));
    }

    // A post from code (a default button pressed with Enter) writes the text still
    // in the focused edit; a refused text stops the post silently.
    void postDoProgramaEscreveOPendente() {
        RoteiroInstalado roteiro;
        Janela j;
        j.foca(j.ed_Nome);
        QTest::keyClick(j.ed_Nome, Qt::Key_End);
        QTest::keyClicks(j.ed_Nome, QStringLiteral("Y"));
        QVERIFY(j.ed_Nome->hasFocus());
        j.ds.post();
        QCOMPARE(j.ds.field(QStringLiteral("DSRAZAOSOC")).asString(), QStringLiteral("PrimeiraY"));

        j.foca(j.ed_Valor);
        j.ed_Valor->selectAll();
        QTest::keyClicks(j.ed_Valor, QStringLiteral("5000"));
        QVERIFY_THROWS_EXCEPTION(Abortar, j.ds.post());
        QCOMPARE(j.ds.state(), Dataset::State::Edit);
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("O valor digitado não pode exceder 1000!")});
    }

    // A refused value: the message comes through Mensagens once, the typed text and
    // the focus stay, the stored value is unchanged.
    void recusado() {
        RoteiroInstalado roteiro;
        Janela j;
        j.foca(j.ed_Valor);
        j.ed_Valor->selectAll();
        QTest::keyClicks(j.ed_Valor, QStringLiteral("5000"));
        j.validacoes = 0;
        j.foca(j.ed_Nome);
        QTRY_VERIFY(j.ed_Valor->hasFocus());
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("O valor digitado não pode exceder 1000!")});
        QCOMPARE(j.validacoes, 1);
        QCOMPARE(j.ed_Valor->text(), QStringLiteral("5000"));
        QCOMPARE(j.ds.field(QStringLiteral("VLUFIR")).asFloat(), 617.25);
        QCOMPARE(j.ds.state(), Dataset::State::Edit);

        // Gravar is refused the same way and posts nothing.
        roteiro->limpa();
        j.clica("nbPost");
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("O valor digitado não pode exceder 1000!")});
        QCOMPARE(j.ds.state(), Dataset::State::Edit);

        // Esc gives the stored text back; Cancelar leaves the row as it was.
        j.foca(j.ed_Valor);
        QTest::keyClick(j.ed_Valor, Qt::Key_Escape);
        QCOMPARE(j.ed_Valor->text(), QStringLiteral("617,25"));
        j.clica("nbCancel");
        QCOMPARE(j.ds.state(), Dataset::State::Browse);
    }

    // The box of a refusal takes the focus while the field is written: the edit is
    // not written again, and gets the focus back with its text.
    void mensagemNaoReentra() {
        auto dubla = std::make_unique<MensagensQueTiramFoco>();
        MensagensQueTiramFoco* m = dubla.get();
        auto anterior = Mensagens::instala(std::move(dubla));
        {
            Janela j;
            m->alvo = j.me_Inscricao;
            j.foca(j.ed_Valor);
            j.ed_Valor->selectAll();
            QTest::keyClicks(j.ed_Valor, QStringLiteral("5000"));
            j.validacoes = 0;
            j.ed_Nome->setFocus();
            QTRY_VERIFY(j.ed_Valor->hasFocus());
            for (int i = 0; i < 10; ++i)
                QApplication::processEvents();
            QCOMPARE(m->textos.size(), 1);
            QCOMPARE(j.validacoes, 1);
            QCOMPARE(j.ed_Valor->text(), QStringLiteral("5000"));
            QCOMPARE(j.ds.field(QStringLiteral("VLUFIR")).asFloat(), 617.25);
        }
        Mensagens::instala(std::move(anterior));
    }

    void memoComboERadio() {
        RoteiroInstalado roteiro;
        Janela j;
        j.foca(j.mm_Obs);
        QTest::keyClicks(j.mm_Obs, QStringLiteral("linha 1"));
        QTest::keyClick(j.mm_Obs, Qt::Key_Return);
        QTest::keyClicks(j.mm_Obs, QStringLiteral("linha 2"));
        QCOMPARE(j.ds.state(), Dataset::State::Edit);
        j.foca(j.ed_Nome);
        QCOMPARE(j.ds.field(QStringLiteral("DSOBS")).asString(), QStringLiteral("linha 1\r\nlinha 2"));

        QCOMPARE(j.cb_Municipio->count(), 2);
        QCOMPARE(j.cb_Municipio->itemText(1), QStringLiteral("Barra - OV"));
        QCOMPARE(j.cb_Municipio->currentIndex(), -1);
        j.foca(j.cb_Municipio);
        QTest::keyClick(j.cb_Municipio, Qt::Key_Down); // picks the first, then the next
        QTest::keyClick(j.cb_Municipio, Qt::Key_Down);
        QCOMPARE(j.ds.field(QStringLiteral("CDMUNICIP")).asString(), QStringLiteral("00202"));

        QTest::mouseClick(j.grupo.button(1), Qt::LeftButton);
        QCOMPARE(j.ds.field(QStringLiteral("TPMRESC")).asString(), QStringLiteral("P"));
        j.clica("nbPost");
        QCOMPARE(j.ds.state(), Dataset::State::Browse);

        // Another row shows its own values: nothing checked, nothing chosen.
        j.clica("nbNext");
        QCOMPARE(j.grupo.checkedId(), -1);
        QCOMPARE(j.cb_Municipio->currentIndex(), -1);
        QCOMPARE(j.mm_Obs->toPlainText(), QString());
        j.clica("nbPrior");
        QCOMPARE(j.grupo.checkedId(), 1);
        QCOMPARE(j.cb_Municipio->currentText(), QStringLiteral("Barra - OV"));
        QCOMPARE(j.mm_Obs->toPlainText(), QStringLiteral("linha 1\nlinha 2"));
    }

    // A control destroyed before its binder (a window's controls go before a binder
    // made after them) is let go: while its bases' destructors still send it events
    // (the focus it loses, its children removed) the binder takes it for nothing
    // bound, writes nothing and shows no message; afterwards the binder goes on
    // without it.
    void controleDestruido_data() {
        QTest::addColumn<QString>("controle");
        QTest::addColumn<QString>("campo");
        QTest::newRow("edit") << QStringLiteral("ed_Nome") << QStringLiteral("DSRAZAOSOC");
        QTest::newRow("masked edit") << QStringLiteral("me_Inscricao") << QStringLiteral("NRINSCEST");
        QTest::newRow("memo") << QStringLiteral("mm_Obs") << QStringLiteral("DSOBS");
    }
    void controleDestruido() {
        QFETCH(QString, controle);
        QFETCH(QString, campo);
        RoteiroInstalado roteiro;
        Janela j;
        QWidget* c = j.w.findChild<QWidget*>(controle);
        QVERIFY(c);
        const QVariant antes = j.ds.field(campo).value();
        j.foca(c);
        QTest::keyClicks(c, QStringLiteral("7"));
        QCOMPARE(j.ds.state(), Dataset::State::Edit);
        delete c;
        QCOMPARE(j.ds.field(campo).value(), antes);
        QVERIFY(j.binder.commit());
        j.binder.refresh();
        j.ds.cancel();
        j.clica("nbNext");
        QCOMPARE(j.ed_Valor->text(), QString());
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    // A locked control takes no keystroke and no edit.
    void abreETrava() {
        Janela j;
        trava(j.ed_Nome);
        QVERIFY(travado(j.ed_Nome));
        QVERIFY(j.ed_Nome->isReadOnly());
        QCOMPARE(j.ed_Nome->focusPolicy(), Qt::ClickFocus);
        QCOMPARE(j.ed_Nome->palette().color(QPalette::Base), j.ed_Nome->palette().color(QPalette::Button));
        j.foca(j.ed_Nome);
        QTest::keyClicks(j.ed_Nome, QStringLiteral("abc"));
        QCOMPARE(j.ds.state(), Dataset::State::Browse);
        QCOMPARE(j.ed_Nome->text(), QStringLiteral("Primeira"));
        abre(j.ed_Nome);
        QVERIFY(!travado(j.ed_Nome));
        QVERIFY(!j.ed_Nome->isReadOnly());
        QCOMPARE(j.ed_Nome->focusPolicy(), Qt::StrongFocus);
        trava(j.cb_Municipio);
        QVERIFY(!j.cb_Municipio->isEnabled());
    }
};

QTEST_MAIN(TestVinculo)
#include "test_vinculo.moc"
