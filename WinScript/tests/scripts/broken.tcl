error oops
