#pragma once

// The shared command library that windows, validation, import and mirrors call.
// Its routines live in themed header/source pairs; this header gathers them.
#include "UComandControle.h"
#include "UComandDigitos.h"
#include "UComandDocumento.h"
#include "UComandExclusao.h"
#include "UComandLinhas.h"
#include "UComandPrazos.h"
#include "UComandUtil.h"
