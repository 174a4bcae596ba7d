int a = M(5);
double b = M(2.5) + Mn(-0.25);
const char* c = M("text with \"quote\" and ) paren");
/* M(99) in a comment */ int d = M(0x10);
// M(1) in a line comment
char e = 'M'; int f = M( 7 );
const char* g = "M(3) in a string";
