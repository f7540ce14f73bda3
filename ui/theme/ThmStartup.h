// The themed layer's start-up, counted: the first StartThemedLayer runs the units' start-ups
// in unit order (ThmUtils, ThmThemes, ThmDefaultTheme, Thm, which starts the sound warm-up
// thread once per process and leaves the default theme active through the nexus, then SkItem,
// which listens to the manager as well), the last StopThemedLayer their exits in reverse.
// Nothing stays registered, loaded or open after the last stop, so the layer can start again.
// Every program and test that uses the layer starts it; no static initialiser does this work.
#pragma once

void StartThemedLayer();
void StopThemedLayer();
// How many starts are not yet stopped.
int ThemedLayerStarts();
