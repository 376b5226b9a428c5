// Placeholder so the library has a source until the updater is built.
