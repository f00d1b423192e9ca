puts "argv0=$argv0"
puts "argv=$argv argc=$argc"
applicationReturnCodeSet 3
