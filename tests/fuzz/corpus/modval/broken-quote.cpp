int a = M("unterminated);
