// A backslash carries the string onto a second line, before M(1).
const char* s = "runs \
across lines";
int b = M(1);
