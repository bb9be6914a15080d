# Copies the text file INPUT (UTF-8, LF line ends) to OUTPUT as a Windows
# text: a UTF-8 byte-order mark, then the text with CR LF line ends.
#   cmake -DINPUT=in.txt -DOUTPUT=out.txt -P windows_text.cmake
file(READ ${INPUT} text)
string(REPLACE "\n" "\r\n" text "${text}")
string(ASCII 239 187 191 byte_order_mark)
file(WRITE ${OUTPUT} "${byte_order_mark}${text}")
