#pragma once

class QDialog;
class QHBoxLayout;
class QPushButton;

// Pieces shared by the fuel map's establishment and injunction windows.
namespace janela_mresc {
// The "Fechar" button (returned in `fechar`), rejecting the window, right-aligned in
// the row given back.
QHBoxLayout* botaoFechar(QDialog& janela, QPushButton*& fechar);
} // namespace janela_mresc
