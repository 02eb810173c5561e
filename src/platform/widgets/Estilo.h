#pragma once

// The program's look: the desktop's style, with one rule of its own. A default
// button ("OK", "Fechar") shows the focus as every other control does: the style
// draws its default look alike with and without the keyboard, so a Tab onto it
// would seem to go nowhere. Installed once for the application, before or after
// it is made; every window and message box follows it.
void InstalaEstilo();
