#include "ziparchive/zarBase.h"
#include "ziparchive/zarGbls.h"
#include "ziparchive/zarUnpack.h"

// The compression methods this library unpacks, by method number.
void UnpackMethod(TUnpackContext& ctx)
{
    switch (ctx.Entry.Method) {
    case 0: CopyStored(ctx); break;
    case 8: InflateEntry(ctx); break;
    default:
        ctx.Component.RaiseError(ctx.Component.OutputName(), QString(), QStringLiteral("0"), ZE_BAD_METHOD);
    }
}
