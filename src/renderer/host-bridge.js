// Placeholder: the host bridge (global `api`) is written separately and replaces this file.
