#pragma once

// Texts that name this version of the program.
inline constexpr const char* TituloProduto = "KOVA";
inline constexpr const char* VersaoTexto = "Versão 2023.1";
inline constexpr const char* DataVersao = "09/05/2023";
