#pragma once

#include <functional>

class DataGrid;
class QDialog;
class QHBoxLayout;
class QPushButton;

// Pieces shared by the search windows. The actions they run show their own failures.
namespace janela_pesquisa {
// The result grid: read-only, no rows added or removed, selected by whole rows. A
// double click on it runs `escolhe`.
void preparaGrade(DataGrid& grade, const std::function<void()>& escolhe);
// The OK (the default, running `escolhe`) and Cancelar (rejecting) buttons, created
// in that order and returned in `ok` and `cancelar`, right-aligned in the row given back.
QHBoxLayout* botoesOkCancelar(QDialog& janela, QPushButton*& ok, QPushButton*& cancelar,
                              const std::function<void()>& escolhe);
// F3 anywhere in the window, whichever of its controls has the focus, runs `localiza`.
void atalhoLocalizar(QDialog& janela, const std::function<void()>& localiza);
} // namespace janela_pesquisa
