#pragma once

#include "Lancador.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <functional>

// Records every program started and every path opened instead of doing it.
class LancadorRegistro : public Lancador {
public:
    struct Chamada {
        QString programa;
        QStringList argumentos;
    };
    QList<Chamada> iniciados;
    // The programs run and waited for; what each "did" is `aoExecutar`'s, which
    // gives the exit code (0 when unset).
    QList<Chamada> executados;
    std::function<int(const Chamada&)> aoExecutar;
    QStringList abertos;
    bool resultado = true;

protected:
    bool iniciaPrograma(const QString& programa, const QStringList& argumentos) override {
        iniciados << Chamada{programa, argumentos};
        return resultado;
    }
    int executaPrograma(const QString& programa, const QStringList& argumentos, int) override {
        executados << Chamada{programa, argumentos};
        return aoExecutar ? aoExecutar(executados.last()) : 0;
    }
    bool abreCaminho(const QString& caminho) override {
        abertos << caminho;
        return resultado;
    }
};

// Installs a LancadorRegistro for the lifetime of the guard.
class LancadorInstalado {
public:
    LancadorInstalado() {
        auto l = std::make_unique<LancadorRegistro>();
        m_lancador = l.get();
        Lancador::instala(std::move(l));
    }
    ~LancadorInstalado() { Lancador::instala(nullptr); }
    LancadorRegistro* operator->() { return m_lancador; }

private:
    LancadorRegistro* m_lancador;
};
