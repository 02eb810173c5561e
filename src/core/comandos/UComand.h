#pragma once

// The shared command library that windows, validation, import and mirrors call.
// Its routines live in themed header/source pairs; this header gathers them.
#if __has_include("UComandDigitos.h")
#include "UComandDigitos.h"
#endif
#if __has_include("UComandPrazos.h")
#include "UComandPrazos.h"
#endif
#if __has_include("UComandUtil.h")
#include "UComandUtil.h"
#endif
#if __has_include("UComandControle.h")
#include "UComandControle.h"
#endif
#if __has_include("UComandExclusao.h")
#include "UComandExclusao.h"
#endif
#if __has_include("UComandLinhas.h")
#include "UComandLinhas.h"
#endif
#if __has_include("UComandDocumento.h")
#include "UComandDocumento.h"
#endif
