// Library entry of zeltcp. The driver object and the exported CAN-DLL functions join here.
