/*
 * Dispatches an entry by its method number: 0 is copied as stored, 8 is inflated, 1 to 6 share one
 * legacy routine, and other numbers raise ZE_BAD_METHOD.
 */
#include "zarBase.h"
#include "zarGbls.h"
#include "zarUnpack.h"
#include "zarUnshrink.h"

// The compression methods this library unpacks, by method number.
void UnpackMethod(TUnpackContext& ctx) {
    switch (ctx.Entry.Method) {
    case 0:
        CopyStored(ctx);
        break;
    case 8:
        InflateEntry(ctx);
        break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        UnpackLegacyMethod(ctx);
        break;
    default:
        ctx.Component.RaiseError(ctx.Component.OutputName(), QString(), QStringLiteral("0"), ZE_BAD_METHOD);
    }
}
