// Keeps the support library non-empty before the first generator lands.
