int a = M(abc);
/* open comment
